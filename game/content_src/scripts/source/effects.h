/*
 * Sets up the level's particles, wind and positional sound, and drives them on each step. When
 * content/data/emitter_info is absent, build_particle_data writes three emitter kinds and their
 * particle types through a throwaway engine. Effects.create then loads those files into the engine
 * it hands to the scene and keeps the emitter ids by name. step pushes the wind and updates
 * particles around the camera, listen moves the sound listener and draw renders the particles.
 */
#pragma once
#include "dummy.h"

// Particles, wind and the sounds that play where things happen. The particle kinds are written to
// content/data/ at the first start, so that the engine's loader gives the sparks their sound.
const float PARTICLE_RADIUS = 2400.0f;

// Sets every tunable it uses. life_add is half of life, so life 6 gives 3 and life 90 gives 45.
qo_particle_type ref spark_type( qo_particle_engine ref engine, string sprite, float life, float gravity, float wind )
{
	qo_particle_type_ptr( t ) = engine.add_particle_type();
	t.add_sprite( sprite );
	t.loop_animation = true;
	t.life = life;
	t.life_add = life * 0.5f;
	t.frame_speed = 0;
	t.frame_speed_add = 0;
	t.scale = 1;
	t.scale_add = 0.3f;
	t.gravity = gravity;
	t.gravity_direction = 180;
	t.x_friction = 0.02f;
	t.y_friction = 0.02f;
	t.wind_scale = wind;
	t.wind_scale_add = 0;
	t.rotation_speed = 0;
	t.rotation_speed_add = 20;
	t.flip_x = true;
	t.flip_y = false;
	return t;
}

// Only index 0 of density, speed and direction is set. The added speed equals the speed, so speed
// 240 gets 240 added.
void add_kind( qo_particle_engine ref engine, string name, qo_particle_type ref type, bool burst, float density,
	float speed, float direction, float spread )
{
	qo_global_emitter_ptr( e ) = engine.add_global_emitter( name );
	e.burst = burst;
	e.add_particle_type( type );
	e.set_density( 0, density );
	e.set_density_add( 0, 0 );
	e.set_speed( 0, speed );
	e.set_speed_add( 0, speed );
	e.set_direction( 0, direction );
	e.set_direction_add( 0, spread );
}

bool particle_data_missing()
{
	file f;
	// A negative result from open means the file is absent, which is taken as no particle data
	// yet.
	if ( f.open( "content/data/emitter_info", "r" ) < 0 )
		return true;
	f.close();
	return false;
}

void build_particle_data( qo_scene ref level )
{
	// The builder engine gets neither audio nor wind, unlike the engine create makes.
	qo_particle_engine_ptr( editor ) = qo_particle_engine( level.get_render_scene(), null, null, "ravelwick" );
	editor.add_sprite_set( "ravelwick" );
	add_kind( editor, "sparks_ground", spark_type( editor, "spark", 6, 40, 0 ), true, 14, 240, 0, 360 );
	add_kind( editor, "leaves", spark_type( editor, "leaf", 90, 1.5f, 1 ), false, 0.04f, 20, 90, 180 );
	add_kind( editor, "mud", spark_type( editor, "mud", 9, 60, 0.5f ), true, 3, 150, 0, 120 );
	editor.save_particles();
	editor.save_emitters();
	qo_fluid_ptr( wind ) = level.get_fluid_wind();
	if ( wind !is null )
		wind.save();
	print( "game: particle data written\n" );
}

class Effects
{
	qo_scene_ptr( level );
	qo_particle_engine_ptr( particles );
	qo_fluid_ptr( wind );
	qo_audio_scene_ptr( audio );
	uint sparks;
	uint leaves;
	uint mud;
	// Seconds since the last gust, counted in fixed steps.
	float gust_clock;

	void create( qo_scene ref scene )
	{
		@level = scene;
		// The files must exist before load_particles and load_emitters read them below, so
		// building comes first.
		if ( particle_data_missing() )
			build_particle_data( level );
		@audio = level.get_audio_scene();
		@wind = level.get_fluid_wind();
		@particles = qo_particle_engine( level.get_render_scene(), audio, wind, "ravelwick" );
		particles.add_sprite_set( "ravelwick" );
		particles.load_particles();
		particles.load_emitters();
		particles.enable_wind( true );
		level.set_particle_engine( particles );
		// Emitter ids are looked up once, by the three names build_particle_data wrote.
		sparks = particles.get_global_emitter_name( "sparks_ground" ).id;
		leaves = particles.get_global_emitter_name( "leaves" ).id;
		mud = particles.get_global_emitter_name( "mud" ).id;
		gust_clock = 0;
	}

	// Emitters go with every level load, so the level's own are placed again after each one.
	void place_level_emitters()
	{
		array<float> trees = { 4, 28, 70, 102 };
		for ( uint i = 0; i < trees.length(); i++ )
		{
			// Trees stand at tile columns 4, 28, 70 and 102, with each emitter 24 units into its
			// tile; the first null emitter ends the loop.
			qo_particle_emitter_ptr( e ) = particles.add_emitter( trees[i] * TILE_SIZE + 24, -190, 140, 60,
				LAYER_BEHIND, SUB_PARTICLES, int( leaves ) );
			if ( e is null )
				break;
		}
	}

	void burst( uint kind, float x, float y )
	{
		qo_particle_emitter_ptr( e ) = particles.add_emitter( x, y, 24, 12, LAYER_ACTORS, SUB_PARTICLES, int( kind ) );
	}

	void sound( string name, float x, float y )
	{
		audio.play_sound( name, x, y, false, 1.0f, true );
	}

	// One fixed step: the player stirs the air as it runs, and a gust now and then carries the leaves off.
	void step( player ref p, float camera_x, float camera_y )
	{
		if ( wind !is null )
		{
			if ( p.vx != 0 || p.vy != 0 )
			{
				// The player's speed is scaled down to a wind push, so at RUN_SPEED 420 the x push
				// is about 0.146.
				vec2 push( p.vx / 2880.0f, p.vy / 5760.0f );
				wind.add_velocity( p.x / TILE_SIZE, p.y / TILE_SIZE - 1, push, 0.3f );
			}
			gust_clock += STEP_SECONDS;
			// The clock grows by 1/60 on each step, so a gust comes about every 240 steps, ten
			// tiles left of and three tiles up from the camera.
			if ( gust_clock > 4 )
			{
				gust_clock = 0;
				wind.add_velocity( camera_x / TILE_SIZE - 10, camera_y / TILE_SIZE - 3, vec2( 0.25f, -0.02f ), 1 );
			}
			wind.update( STEP_SECONDS );
		}
		particles.update( 1.0f, vec2( camera_x, camera_y ), PARTICLE_RADIUS );
	}

	void listen( float camera_x, float camera_y )
	{
		// The listener sits at the camera, 50 units back on z, with zero velocity.
		audio.update_sounds( 1.0f, vec3( camera_x, camera_y, -50 ), vec3( 0, 0, 0 ) );
	}

	void draw( float t )
	{
		particles.draw( t );
	}
};
