#pragma once
#include "dummy.h"

const uint HUD_BACK = 0;
const uint HUD_TEXT = 1;
const uint TEXT_GOLD = 0xFFFFD54A;
const uint TEXT_WHITE = 0xFFF4F6FA;

qo_text_field ref make_text( string font, uint size, uint colour, uint align )
{
	qo_text_field_ptr( t ) = qo_text_field();
	t.set_font( font, size );
	t.colour = colour;
	t.align = align;
	return t;
}

// The bar along the top: the run's coins, all coins and the best round, and a banner at the end of a run.
class Hud
{
	qo_render_scene_ptr( scene );
	qo_text_field_ptr( coins );
	qo_text_field_ptr( best );
	qo_text_field_ptr( hint );
	qo_text_field_ptr( banner );
	uint shown_coins;
	uint shown_best;
	bool show_banner;

	void create( qo_render_scene ref overlay )
	{
		@scene = overlay;
		@coins = make_text( "sans", 36, TEXT_GOLD, 0 );
		@best = make_text( "sans", 24, TEXT_WHITE, 0 );
		@hint = make_text( "sans", 24, TEXT_WHITE, 0 );
		hint.text = "Arrows or pad: run    Space: jump    Click: walk there\nF11: full screen    Esc: menu";
		@banner = make_text( "title", 64, TEXT_GOLD, 1 );
		banner.width = 1400;
		shown_coins = 0xFFFFFFFF;
		shown_best = 0xFFFFFFFF;
		show_banner = false;
	}

	// The banner over the level, or none for an empty text.
	void set_banner( const string &in text )
	{
		show_banner = text != "";
		if ( banner.text != text )
			banner.text = text;
	}

	void update( uint round_coins, uint total )
	{
		if ( round_coins != shown_coins )
		{
			shown_coins = round_coins;
			coins.text = "Coins " + round_coins;
		}
		if ( total != shown_best )
		{
			shown_best = total;
			best.text = "All runs: " + total + " coins" + "   best round: " + stats_persist.best_round;
		}
	}

	void draw()
	{
		float s = view_scale;
		float w = scene_width * 0.5f;
		float h = scene_height * 0.5f;
		scene.draw_gradient( HUD_BACK, 0, -w, -h, w, -h + 84 * s, 0xC0102040, 0xC0102040, 0x00102040, 0x00102040 );
		scene.draw_rectangle_glass( HUD_BACK, 1, -w + 24 * s, -h + 16 * s, -w + 440 * s, -h + 112 * s, 0, 0x60203050 );
		coins.draw( scene, HUD_TEXT, 0, -w + 44 * s, -h + 22 * s, s, s, 0 );
		best.draw( scene, HUD_TEXT, 0, -w + 46 * s, -h + 70 * s, s, s, 0 );
		hint.draw( scene, HUD_TEXT, 0, -w + 28 * s, h - 84 * s, s, s, 0 );
		if ( show_banner )
		{
			scene.draw_rectangle_glass( HUD_BACK, 1, -720 * s, -250 * s, 720 * s, -70 * s, 0, 0x80102040 );
			banner.draw( scene, HUD_TEXT, 0, -700 * s, -230 * s, s, s, 0 );
		}
	}
};

const uint MENU_RESUME = 0;
const uint MENU_MUSIC = 1;
const uint MENU_SOUND = 2;
const uint MENU_SCREEN = 3;
const uint MENU_WATCH = 4;
const uint MENU_QUIT = 5;
const uint MENU_ITEMS = 6;

// The pause menu: a glass panel over the running scene.
class Menu
{
	qo_render_scene_ptr( scene );
	qo_text_field_ptr( title );
	array<qo_text_field@> items;
	uint selected;
	bool open;

	void create( qo_render_scene ref overlay )
	{
		@scene = overlay;
		@title = make_text( "title", 64, TEXT_GOLD, 1 );
		title.width = 600;
		title.text = "Ravelwick";
		items.resize( MENU_ITEMS );
		for ( uint i = 0; i < MENU_ITEMS; i++ )
		{
			@items[i] = make_text( "sans", 36, TEXT_WHITE, 1 );
			items[i].width = 600;
		}
		selected = 0;
		open = false;
		update_labels();
	}

	void update_labels()
	{
		items[MENU_RESUME].text = "Resume";
		items[MENU_MUSIC].text = "Music  " + percent( config_persist.music_volume );
		items[MENU_SOUND].text = "Sounds  " + percent( config_persist.sound_volume );
		items[MENU_SCREEN].text = get_fullscreen() ? "Full screen: on" : "Full screen: off";
		items[MENU_WATCH].text = "Watch last run";
		items[MENU_QUIT].text = "Save and quit";
	}

	string percent( float v )
	{
		return "" + int( v * 100 + 0.5f ) + "%";
	}

	// Index of the item under the mouse, or MENU_ITEMS.
	uint item_at( float mx, float my )
	{
		float s = view_scale;
		for ( uint i = 0; i < MENU_ITEMS; i++ )
		{
			float top = ( -120 + i * 64.0f ) * s;
			if ( abs( mx ) < 300 * s && my >= top && my < top + 60 * s )
				return i;
		}
		return MENU_ITEMS;
	}

	void draw()
	{
		float s = view_scale;
		scene.draw_rectangle_glass( HUD_BACK, 0, -340 * s, -300 * s, 340 * s, 300 * s, 0, 0x80102040 );
		scene.draw_gradient( HUD_BACK, 0, -340 * s, -300 * s, 340 * s, -190 * s, 0xE0E0A030, 0xE0C06020,
			0x80803010, 0x80A04018 );
		title.draw( scene, HUD_TEXT, 0, -300 * s, -290 * s, s, s, 0 );
		for ( uint i = 0; i < MENU_ITEMS; i++ )
		{
			float top = ( -120 + i * 64.0f ) * s;
			if ( i == selected )
				scene.draw_gradient( HUD_BACK, 1, -300 * s, top, 300 * s, top + 56 * s, 0x00FFD54A, 0xA0FFD54A,
					0xA0FFD54A, 0x00FFD54A );
			items[i].draw( scene, HUD_TEXT, 0, -300 * s, top + 6 * s, s, s, 0 );
		}
	}
};
