#pragma once
#include "dummy.h"
#include "controls.h"
#include "level.h"
#include "entities.h"
#include "effects.h"

// The sky behind the level is laid out in a 1920 x 1080 frame centred on the origin; `view_scale` fits
// it, and the level's camera zoom, to the view the renderer gives us.
const float FRAME_HEIGHT = 1080.0f;
const float PLAYER_SCALE = 1.6f;

const uint SKY_GRADIENT = 0;
const uint SKY_CLOUDS = 3;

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

// What one fixed step of the level brought about, besides the player's own events.
class WorldEvents
{
	uint coins;
	float coin_x;
	float coin_y;

	WorldEvents()
	{
		coins = 0;
		coin_x = 0;
		coin_y = 0;
	}
};

class World
{
	qo_render_scene_ptr( sky );
	qo_scene_ptr( level );
	qo_render_scene_ptr( view );
	qo_entity_sprites sprites;
	player_ptr( hero );
	Effects effects;
	float camera_x;
	float camera_y;
	float clock;
	float draw_time;
	string level_name;
	bool downloaded;

	void create()
	{
		take_scene_frame();
		@sky = qo_render_scene( 4, 1 );
		add_scene_to_renderer( sky );
		sprites.cache( "ravelwick" );
		sprites.add_sprite_set( "ravelwick", 0 );
		sprites.set_buffer( "ravelwick" );

		bool known = load_level_stats( LEVEL_NAME );
		@level = qo_scene( 21, 25, LEVEL_NAME );
		level.update();
		if ( !known )
			build_level_file( level );
		level_name = LEVEL_NAME;
		downloaded = false;

		@view = level.get_render_scene();
		add_scene_to_renderer( view );
		level.set_tileset_index( "ravelwick", TILESET );
		level.set_sprite_buffer( "ravelwick" );
		level.set_sprite_buffer_props( "ravelwick" );
		level.set_prop_set_index( "ravelwick", PROP_SET );
		level.set_prop_group_index( "tree", PROP_TREE );
		level.set_prop_group_index( "bush", PROP_BUSH );
		level.set_prop_group_index( "flag", PROP_FLAG );
		level.set_prop_group_index( "goal", PROP_GOAL );
		level.set_prop_group_index( "hill", PROP_HILL );
		level.set_star_sprite( "ravelwick", "star" );
		// Parallax: the stars move at a quarter of the camera's pace, the hills at four fifths.
		level.set_layer_scale( LAYER_STARS, 8.0f );
		level.set_layer_scale( LAYER_HILLS, 2.5f );

		@hero = player();
		level.add_entity( hero.self, 1 );
		effects.create( level );
		effects.place_level_emitters();
		camera_x = 0;
		camera_y = 0;
		clock = 0;
		draw_time = 0;
		print( "game: run animation " + sprites.get_animation_length( "run" ) + " frames, coin " +
			sprites.get_animation_length( "coin" ) + " frames, tiles " + sprites.get_tile_count( "ravelwick" ) +
			"\n" );
	}

	// Puts the named level back as its file has it, emitters included.
	void load( const string &in name, bool from_downloads )
	{
		level_name = name;
		downloaded = from_downloads;
		// A level file without a script state of its own leaves the last level's in place.
		level_persist = LevelState();
		if ( from_downloads )
			level.load_level_download( name );
		else
			level.load_level( name );
		settle();
	}

	void settle()
	{
		level.update();
		level.process_pending();
		effects.place_level_emitters();
	}

	void place_player( float x, float y )
	{
		hero.place( x, y );
		camera_x = x;
		camera_y = y - 150;
		set_camera();
	}

	// The view stops at the level's outer walls rather than showing the empty sky past them. The camera's
	// zoom is taken against the view the renderer has now, which full screen makes wider than the frame.
	void set_camera()
	{
		float width = get_screen_width() > 0 ? float( get_screen_width() ) : scene_width;
		float half = width * 0.5f / view_scale;
		float left = LEVEL_LEFT_END + half;
		float right = LEVEL_RIGHT_END - half;
		if ( left < right )
			camera_x = max( left, min( right, camera_x ) );
		camera c = level.get_camera();
		c.x = camera_x;
		c.y = camera_y;
		c.zoom = view_scale;
		level.set_camera( c );
	}

	// One fixed step of everything but the player, which the run steps first.
	WorldEvents step_entities()
	{
		WorldEvents events;
		clock += STEP_SECONDS;
		int count = level.prepare_step();
		for ( int i = 0; i < count; i++ )
		{
			entity_base_ptr( e ) = level.get_prepared_element( i );
			enemy_critter_ptr( critter ) = cast<enemy_critter>( e );
			if ( critter !is null )
			{
				critter.step( level );
				continue;
			}
			coin_pickup_ptr( coin ) = cast<coin_pickup>( e );
			if ( coin !is null && coin.touches( hero ) )
			{
				coin.take( level );
				events.coins++;
				events.coin_x = coin.x;
				events.coin_y = coin.y;
			}
		}
		camera_x += ( hero.x - camera_x ) * 0.12f;
		camera_y += ( hero.y - 150 - camera_y ) * 0.05f;
		set_camera();
		level.update();
		level.process_pending();
		effects.step( hero, camera_x, camera_y );
		return events;
	}

	void draw( float dt, bool checkpoint_reached )
	{
		draw_time += dt;
		draw_sky();
		level.draw_stars( LAYER_STARS, 0 );
		level.draw_backdrop_props();
		level.draw_tiles( MAIN_LAYER, MAIN_LAYER, false );
		level.draw_props( dt );
		draw_entities();
		if ( checkpoint_reached )
			draw_reached_flag();
		draw_player();
		effects.draw( 1.0f );
		effects.listen( camera_x, camera_y );
	}

	void draw_sky()
	{
		float w = scene_width * 0.5f;
		float h = scene_height * 0.5f;
		sky.draw_gradient_dithered( SKY_GRADIENT, 0, -w, -h, w, h, 0xFF1E2C5C, 0xFF1E2C5C, 0xFFE0A878,
			0xFFE0A878 );
		for ( int i = -3; i <= 3; i++ )
		{
			float span = 7 * 620.0f * view_scale;
			float x = ( i * 620.0f + draw_time * 24.0f - camera_x * 0.3f ) * view_scale;
			while ( x > span * 0.5f )
				x -= span;
			while ( x < -span * 0.5f )
				x += span;
			float y = ( -360.0f + ( ( i + 3 ) % 3 ) * 70.0f ) * view_scale;
			sprites.draw( sky, SKY_CLOUDS, 0, "cloud", 0, 0, x, y, 0, 1.3f * view_scale, 1.3f * view_scale,
				fog_blend( 0xFFFFFFFF, 0 ) );
		}
	}

	uint fog_blend( uint colour, uint preset )
	{
		return blend_colours( colour, fog_presets.colours[preset], 0.25f + 0.2f * preset );
	}

	void draw_entities()
	{
		int count = level.prepare_draw();
		for ( int i = 0; i < count; i++ )
		{
			entity_base_ptr( e ) = level.get_prepared_element( i );
			enemy_critter_ptr( critter ) = cast<enemy_critter>( e );
			if ( critter !is null && !critter.squashed )
			{
				uint frame = uint( critter.anim ) % 4;
				sprites.draw( view, LAYER_ACTORS, SUB_ACTORS, "critter", frame, 0, critter.x, critter.y, 0,
					critter.face * 1.2f, 1.2f, 0xFFFFFFFF );
				continue;
			}
			coin_pickup_ptr( coin ) = cast<coin_pickup>( e );
			if ( coin !is null && !coin.taken )
			{
				uint frame = uint( clock * 10.0f + coin.x * 0.01f ) % 8;
				sprites.draw( view, LAYER_ACTORS, SUB_ACTORS, "coin", frame, 0, coin.x, coin.y, 0, 1.5f, 1.5f,
					0xFFFFFFFF );
			}
		}
	}

	// The level's red flag turns green once the run has passed it.
	void draw_reached_flag()
	{
		if ( level_persist.checkpoint_x > 0 )
			sprites.draw( view, LAYER_BEHIND, SUB_PROPS + 1, "flag_2", 0, 0, level_persist.checkpoint_x,
				level_persist.checkpoint_y, 0, 1, 1, 0xFFFFFFFF );
	}

	void draw_player()
	{
		string name = hero.running() ? "run" : "idle";
		int length = sprites.get_animation_length( name );
		uint frame = length > 0 ? uint( hero.anim ) % uint( length ) : 0;
		// Faded, not gone, while blinking: the player stays in sight.
		sprites.draw( view, LAYER_ACTORS, SUB_ACTORS + 1, name, frame, 0, hero.x, hero.y, 0,
			PLAYER_SCALE * hero.face, PLAYER_SCALE, hero.blinked_out() ? 0x90FFFFFF : 0xFFFFFFFF );
	}
};
