#pragma once
#include "dummy.h"
#include "controls.h"

// The playfield is laid out in a 1920 x 1080 frame centred on the origin; `view_scale` fits it to the
// view the renderer gives us.
const float FRAME_HEIGHT = 1080.0f;
const float GROUND_Y = 300.0f;
const float TILE = 96.0f;
const float PLAYER_SCALE = 2.0f;
const float RUN_SPEED = 460.0f;
const float GRAVITY = 2600.0f;
const float JUMP_SPEED = 1050.0f;
const uint COIN_COUNT = 8;

// Scene layers, back to front.
const uint SKY_GRADIENT = 0;
const uint SKY_HILLS_FAR = 1;
const uint SKY_HILLS_NEAR = 2;
const uint SKY_CLOUDS = 3;
const uint WORLD_GROUND = 0;
const uint WORLD_ITEMS = 1;
const uint WORLD_PLAYER = 2;
const uint WORLD_FRONT = 3;

// Render scenes keep the view size they were made at as their coordinate frame.
float scene_width = 1920.0f;
float scene_height = 1080.0f;
float view_scale = 1.0f;

void take_scene_frame()
{
	if ( get_screen_width() > 0 && get_screen_height() > 0 )
	{
		scene_width = get_screen_width();
		scene_height = get_screen_height();
	}
	view_scale = scene_height / FRAME_HEIGHT;
}

class Coin
{
	float x;
	float y;
	float phase;
	bool taken;
};

class Player
{
	float x;
	float y;
	float vx;
	float vy;
	float facing;
	float anim;
	bool on_ground;
	float target_x;
	bool has_target;

	Player()
	{
		x = 0;
		y = 0;
		vx = 0;
		vy = 0;
		facing = 1;
		anim = 0;
		on_ground = true;
		target_x = 0;
		has_target = false;
	}

	// Returns true on the frame the player leaves the ground.
	bool step( float dt )
	{
		float dir = 0;
		if ( left_held() )
			dir -= 1;
		if ( right_held() )
			dir += 1;
		if ( dir != 0 )
			has_target = false;
		else if ( has_target )
		{
			if ( abs( target_x - x ) < 8 )
				has_target = false;
			else
				dir = target_x > x ? 1 : -1;
		}
		vx = dir * RUN_SPEED;
		if ( dir != 0 )
			facing = dir;
		x += vx * dt;

		bool jumped = false;
		if ( on_ground && jump_pressed() )
		{
			vy = -JUMP_SPEED;
			on_ground = false;
			jumped = true;
		}
		if ( !on_ground )
		{
			vy += GRAVITY * dt;
			y += vy * dt;
			if ( y >= 0 )
			{
				y = 0;
				vy = 0;
				on_ground = true;
			}
		}
		anim += dt * ( vx != 0 ? 12.0f : 5.0f );
		return jumped;
	}

	bool running()
	{
		return vx != 0;
	}
};

class World
{
	qo_render_scene_ptr( sky );
	qo_render_scene_ptr( ground );
	qo_entity_sprites sprites;
	Player player;
	array<Coin> coins;
	float camera_x;
	float clock;
	uint round_coins;
	bool jumped;
	uint jump_count;

	void create()
	{
		take_scene_frame();
		@sky = qo_render_scene( 4, 1 );
		@ground = qo_render_scene( 4, 2 );
		add_scene_to_renderer( sky );
		add_scene_to_renderer( ground );
		sprites.cache( "ravelwick" );
		sprites.add_sprite_set( "ravelwick", 0 );
		sprites.set_buffer( "ravelwick" );
		camera_x = 0;
		clock = 0;
		round_coins = 0;
		jumped = false;
		jump_count = 0;
		place_coins( 300 );
		print( "game: run animation " + sprites.get_animation_length( "run" ) + " frames, coin " +
			sprites.get_animation_length( "coin" ) + " frames, tiles " + sprites.get_tile_count( "ravelwick" ) +
			"\n" );
	}

	void place_coins( float from )
	{
		coins.resize( COIN_COUNT );
		for ( uint i = 0; i < COIN_COUNT; i++ )
		{
			coins[i].x = from + i * 220.0f;
			coins[i].y = ( i % 3 == 1 ) ? -230.0f : -70.0f;
			coins[i].phase = i * 0.7f;
			coins[i].taken = false;
		}
	}

	// Returns the number of coins picked up this frame.
	uint step( float dt )
	{
		clock += dt;
		jumped = player.step( dt );
		if ( jumped )
			jump_count++;
		camera_x += ( player.x - camera_x ) * min( 1.0f, dt * 6.0f );
		uint picked = 0;
		uint left = 0;
		for ( uint i = 0; i < coins.length(); i++ )
		{
			Coin_ptr( c ) = coins[i];
			if ( c.taken )
				continue;
			c.phase += dt * 10.0f;
			float dx = c.x - player.x;
			float dy = c.y - ( player.y - 64.0f * PLAYER_SCALE * 0.5f );
			if ( abs( dx ) < 60 && abs( dy ) < 90 )
			{
				c.taken = true;
				picked++;
			}
			else
				left++;
		}
		round_coins += picked;
		if ( left == 0 && picked == 0 )
		{
			place_coins( player.x + 500 * player.facing );
			round_coins = 0;
		}
		return picked;
	}

	// Screen position of a world point drawn in a layer that moves `depth` times as fast as the
	// camera.
	float screen_x( float x, float depth )
	{
		return ( x - camera_x * depth ) * view_scale;
	}

	void draw()
	{
		draw_sky();
		draw_ground();
		draw_items();
		draw_player();
		draw_front();
	}

	void draw_sky()
	{
		float w = scene_width * 0.5f;
		float h = scene_height * 0.5f;
		sky.draw_gradient_dithered( SKY_GRADIENT, 0, -w, -h, w, h, 0xFF3C6FB4, 0xFF3C6FB4, 0xFFCFE3F0,
			0xFFCFE3F0 );
		hills( SKY_HILLS_FAR, 0.15f, 520.0f, 230.0f, fog_blend( 0xFF4C6A8C, 2 ) );
		hills( SKY_HILLS_NEAR, 0.35f, 380.0f, 290.0f, fog_blend( 0xFF3E7A5A, 1 ) );
		for ( int i = -3; i <= 3; i++ )
		{
			float cx = i * 620.0f + clock * 24.0f;
			float x = screen_x( cx, 0.5f );
			float span = 7 * 620.0f * view_scale;
			while ( x > span * 0.5f )
				x -= span;
			while ( x < -span * 0.5f )
				x += span;
			float y = ( -400.0f + ( ( i + 3 ) % 3 ) * 70.0f ) * view_scale;
			sprites.draw( sky, SKY_CLOUDS, 0, "cloud", 0, 0, x, y, 0, 1.3f * view_scale, 1.3f * view_scale,
				fog_blend( 0xFFFFFFFF, 0 ) );
		}
	}

	// A row of peaks as rotated squares, repeating every `spacing` units.
	void hills( uint layer, float depth, float spacing, float size, uint colour )
	{
		float half = scene_width * 0.5f;
		float start = floor( ( camera_x * depth - 1200.0f ) / spacing ) * spacing;
		for ( float hx = start; hx < camera_x * depth + 1200.0f; hx += spacing )
		{
			float x = screen_x( hx, depth );
			if ( x < -half - size * 2 || x > half + size * 2 )
				continue;
			float top = GROUND_Y - size * 0.9f;
			sky.draw_rectangle( layer, 0, x - size * view_scale, ( top ) * view_scale, x + size * view_scale,
				( top + size * 2 ) * view_scale, 45, colour );
		}
	}

	uint fog_blend( uint colour, uint preset )
	{
		return blend_colours( colour, fog_presets.colours[preset], 0.25f + 0.2f * preset );
	}

	// Tiles are drawn blended over a plain earth band, so the seams between them blend into it.
	void draw_ground()
	{
		ground.draw_rectangle( WORLD_GROUND, 0, -scene_width * 0.5f, ( GROUND_Y + 20 ) * view_scale,
			scene_width * 0.5f, scene_height * 0.5f, 0, 0xFF7A5434 );
		float start = floor( ( camera_x - 1100.0f ) / TILE );
		for ( float col = start; col * TILE < camera_x + 1100.0f; col += 1 )
		{
			float x = screen_x( col * TILE, 1 );
			int column = int( col ) % 5;
			if ( column < 0 )
				column += 5;
			for ( int row = 0; row < 3; row++ )
			{
				int band = ( row + int( col ) ) % 2;
				if ( band < 0 )
					band += 2;
				uint frame = uint( column + ( row == 0 ? 0 : 5 + 5 * band ) );
				sprites.draw( ground, WORLD_GROUND, 1, "tile1", frame, 0, x, ( GROUND_Y + row * TILE ) * view_scale,
					0, view_scale, view_scale, 0xFEFFFFFF );
			}
		}
	}

	void draw_items()
	{
		for ( uint i = 0; i < coins.length(); i++ )
		{
			if ( coins[i].taken )
				continue;
			uint frame = uint( coins[i].phase ) % 8;
			sprites.draw( ground, WORLD_ITEMS, 0, "coin", frame, 0, screen_x( coins[i].x, 1 ),
				( GROUND_Y + coins[i].y ) * view_scale, 0, 1.5f * view_scale, 1.5f * view_scale, 0xFFFFFFFF );
		}
	}

	void draw_player()
	{
		string name = player.running() ? "run" : "idle";
		int length = sprites.get_animation_length( name );
		uint frame = length > 0 ? uint( player.anim ) % uint( length ) : 0;
		float x = screen_x( player.x, 1 );
		float y = ( GROUND_Y + player.y ) * view_scale;
		// A soft shadow that shrinks as the player rises.
		float shadow = ( 40.0f + player.y * 0.08f ) * view_scale;
		ground.draw_rectangle( WORLD_ITEMS, 1, x - shadow, y - 6 * view_scale - player.y * view_scale,
			x + shadow, y + 4 * view_scale - player.y * view_scale, 0, 0x50000000 );
		sprites.draw( ground, WORLD_PLAYER, 0, name, frame, 0, x, y, 0, PLAYER_SCALE * player.facing * view_scale,
			PLAYER_SCALE * view_scale, 0xFFFFFFFF );
	}

	// Grass tufts in front of the player, moving faster than the ground.
	void draw_front()
	{
		float depth = 1.4f;
		float spacing = 340.0f;
		float start = floor( ( camera_x * depth - 1300.0f ) / spacing ) * spacing;
		for ( float gx = start; gx < camera_x * depth + 1300.0f; gx += spacing )
		{
			float x = screen_x( gx, depth );
			float y = ( GROUND_Y + 150.0f ) * view_scale;
			for ( int blade = -2; blade <= 2; blade++ )
			{
				ground.draw_line( WORLD_FRONT, 0, x + blade * 10 * view_scale, y,
					x + blade * 22 * view_scale, y - ( 70 - abs( blade ) * 12 ) * view_scale, 6 * view_scale,
					0xFF2E7D32 );
			}
		}
	}
};
