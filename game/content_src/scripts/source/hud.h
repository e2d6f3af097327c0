#pragma once
#include "dummy.h"

// Layers of the overlay: the HUD, then the menu and the online panel above all of it.
const uint HUD_BACK = 0;
const uint HUD_TEXT = 1;
const uint MENU_BACK = 2;
const uint MENU_TEXT = 3;
const uint OVERLAY_LAYERS = 4;
const float NOTICE_SECONDS = 4.0f;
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

// The bar along the top: the run's coins and time, all coins and the best run, and a banner at the end of a
// run or for a short notice.
class Hud
{
	qo_render_scene_ptr( scene );
	qo_text_field_ptr( coins );
	qo_text_field_ptr( clock );
	qo_text_field_ptr( best );
	qo_text_field_ptr( hint );
	qo_text_field_ptr( banner );
	uint shown_coins;
	uint shown_best;
	uint shown_tenths;
	bool show_banner;
	string notice;
	float notice_left;

	void create( qo_render_scene ref overlay )
	{
		@scene = overlay;
		@coins = make_text( "sans", 36, TEXT_GOLD, 0 );
		@clock = make_text( "sans", 36, TEXT_WHITE, 0 );
		@best = make_text( "sans", 24, TEXT_WHITE, 0 );
		@hint = make_text( "sans", 24, TEXT_WHITE, 0 );
		hint.text = "Arrows or pad: run    Space: jump    Click: walk there\nF11: full screen    Esc: menu";
		@banner = make_text( "title", 64, TEXT_GOLD, 1 );
		banner.width = 1400;
		shown_coins = 0xFFFFFFFF;
		shown_best = 0xFFFFFFFF;
		shown_tenths = 0xFFFFFFFF;
		show_banner = false;
		notice = "";
		notice_left = 0;
	}

	// A short message in the banner's place for a few seconds.
	void say( const string &in text )
	{
		notice = text;
		notice_left = NOTICE_SECONDS;
	}

	// The banner over the level, or none for an empty text; a notice goes first.
	void set_banner( const string &in text )
	{
		string shown = notice_left > 0 ? notice : text;
		show_banner = shown != "";
		if ( banner.text != shown )
			banner.text = shown;
	}

	void update( uint run_coins, uint total, uint run_ms, float dt )
	{
		if ( notice_left > 0 )
			notice_left -= dt;
		if ( run_coins != shown_coins )
		{
			shown_coins = run_coins;
			coins.text = "Coins " + run_coins;
		}
		if ( run_ms / 100 != shown_tenths )
		{
			shown_tenths = run_ms / 100;
			clock.text = "Time " + formatFloat( run_ms / 1000.0, "", 0, 1 ) + " s";
		}
		if ( total != shown_best )
		{
			shown_best = total;
			best.text = "All runs: " + total + " coins" + "   best run: " + stats_persist.best_round +
				( stats_persist.best_round == 1 ? " coin" : " coins" );
		}
	}

	void draw()
	{
		float s = view_scale;
		float w = scene_width * 0.5f;
		float h = scene_height * 0.5f;
		scene.draw_gradient( HUD_BACK, 0, -w, -h, w, -h + 84 * s, 0xC0102040, 0xC0102040, 0x00102040, 0x00102040 );
		// The box holds the longer of its two lines.
		float top_line = 200 + clock.text_width;
		float inner = max( top_line, float( best.text_width ) );
		scene.draw_rectangle_glass( HUD_BACK, 1, -w + 24 * s, -h + 16 * s, -w + ( 70 + inner ) * s, -h + 112 * s, 0,
			0x60203050 );
		coins.draw( scene, HUD_TEXT, 0, -w + 44 * s, -h + 22 * s, s, s, 0 );
		clock.draw( scene, HUD_TEXT, 0, -w + 244 * s, -h + 22 * s, s, s, 0 );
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
const uint MENU_SHARE = 5;
const uint MENU_QUIT = 6;
const uint MENU_ITEMS = 7;
// Item rows in the 1920 x 1080 frame.
const float MENU_TOP = -150.0f;
const float MENU_STEP = 60.0f;
const float MENU_BOTTOM = 300.0f;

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
		items[MENU_SHARE].text = "Share this level";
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
			float top = ( MENU_TOP + i * MENU_STEP ) * s;
			if ( abs( mx ) < 300 * s && my >= top && my < top + 60 * s )
				return i;
		}
		return MENU_ITEMS;
	}

	void draw()
	{
		float s = view_scale;
		scene.draw_rectangle_glass( MENU_BACK, 0, -340 * s, -300 * s, 340 * s, MENU_BOTTOM * s, 0, 0x80102040 );
		scene.draw_gradient( MENU_BACK, 0, -340 * s, -300 * s, 340 * s, -190 * s, 0xE0E0A030, 0xE0C06020,
			0x80803010, 0x80A04018 );
		title.draw( scene, MENU_TEXT, 0, -300 * s, -290 * s, s, s, 0 );
		for ( uint i = 0; i < MENU_ITEMS; i++ )
		{
			float top = ( MENU_TOP + i * MENU_STEP ) * s;
			if ( i == selected )
				scene.draw_gradient( MENU_BACK, 1, -300 * s, top, 300 * s, top + 56 * s, 0x00FFD54A, 0xA0FFD54A,
					0xA0FFD54A, 0x00FFD54A );
			items[i].draw( scene, MENU_TEXT, 0, -300 * s, top + 6 * s, s, s, 0 );
		}
	}
};
