#pragma once
#include "dummy.h"
#include "filth.h"

// The actors. The scene reads the third and fourth members of an entity class as its position and keeps
// the first nine in level files, so every class starts with the same nine.
const float STEP_SECONDS = 1.0f / 60.0f;
const float RUN_SPEED = 420.0f;
const float GRAVITY = 2600.0f;
const float JUMP_SPEED = 1000.0f;
const float MAX_FALL = 1500.0f;
const float HALF_WIDTH = 18.0f;
const float BODY_HEIGHT = 100.0f;
const float STICK_DOWN = 20.0f;
// After a hurt the player cannot be hurt again for this long, and blinks meanwhile.
const float GUARD_SECONDS = 1.2f;
const uint SHAPE_ENEMY = 1;

qo_rectangle box( float top, float left, float bottom, float right )
{
	qo_rectangle r;
	r.top = top;
	r.left = left;
	r.bottom = bottom;
	r.right = right;
	return r;
}

// What the player meets in one step, for the sounds, particles and counters of the caller.
class StepEvents
{
	bool jumped;
	bool landed;
	bool hurt;
	bool squashed;
	float squash_x;
	float squash_y;
	uint cleaned;
	float land_speed;

	StepEvents()
	{
		jumped = false;
		landed = false;
		hurt = false;
		squashed = false;
		squash_x = 0;
		squash_y = 0;
		cleaned = 0;
		land_speed = 0;
	}
};

// The nine members the scene reads (x and y) and level files keep, in the order it expects them.
class actor : entity_base
{
	qo_entity_ptr( self );
	int spare;
	float x;
	float y;
	float rotation;
	int layer;
	int face;
	int face_v;
	bool flip;

	actor()
	{
		// Only persistent entities are written back with their segment.
		@self = qo_entity( this );
		self.set_stream_persist( true );
		layer = 19;
		face = 1;
		face_v = 1;
	}
};

class player : actor
{
	float vx;
	float vy;
	bool on_ground;
	float anim;
	float knock;
	float knock_speed;
	float guard;
	// Where the player last stood on ground without spikes: spikes throw the player back towards it.
	float safe_x;

	player()
	{
		place( 0, 0 );
	}

	void place( float px, float py )
	{
		x = px;
		y = py;
		vx = 0;
		vy = 0;
		on_ground = false;
		anim = 0;
		knock = 0;
		knock_speed = 0;
		guard = 0;
		safe_x = px;
	}

	// One fixed step driven by the recorded intents: run, jump while held, stick to slopes going down,
	// stop at walls and ceilings.
	StepEvents step( qo_scene ref level, const replay_state &in intent )
	{
		StepEvents events;
		float dt = STEP_SECONDS;
		if ( guard > 0 )
			guard -= dt;
		if ( knock > 0 )
		{
			knock -= dt;
			vx = knock_speed;
		}
		else
			vx = intent.x_intent * RUN_SPEED;
		if ( vx > 0 )
			face = 1;
		else if ( vx < 0 )
			face = -1;

		float nx = x + vx * dt;
		if ( vx > 0 )
		{
			tile_collision wall = level.collision_right( x, y - BODY_HEIGHT + 8, nx + HALF_WIDTH, y - 28 );
			if ( wall.is_solid && wall.outside_x - HALF_WIDTH < nx )
				nx = max( x, wall.outside_x - HALF_WIDTH );
		}
		else if ( vx < 0 )
		{
			tile_collision wall = level.collision_left( nx - HALF_WIDTH, y - BODY_HEIGHT + 8, x, y - 28 );
			if ( wall.is_solid && wall.outside_x + HALF_WIDTH > nx )
				nx = min( x, wall.outside_x + HALF_WIDTH );
		}

		if ( on_ground && intent.jump_intent != 0 )
		{
			vy = -JUMP_SPEED;
			on_ground = false;
			events.jumped = true;
		}
		vy = min( vy + GRAVITY * dt, MAX_FALL );
		float ny = y + vy * dt;
		if ( vy >= 0 )
		{
			float reach = on_ground ? STICK_DOWN : 0.0f;
			tile_collision ground = level.collision_ground( nx - HALF_WIDTH * 0.7f, ny - 40, nx + HALF_WIDTH * 0.7f,
				ny + reach + 1 );
			if ( ground.is_solid && ground.outside_y <= ny + reach + 1 )
			{
				if ( !on_ground )
				{
					events.landed = true;
					events.land_speed = vy;
				}
				ny = ground.outside_y;
				vy = 0;
				on_ground = true;
			}
			else
				on_ground = false;
		}
		else
		{
			tile_collision roof = level.collision_roof( nx - HALF_WIDTH * 0.7f, ny - BODY_HEIGHT, nx + HALF_WIDTH * 0.7f,
				y - BODY_HEIGHT + 30 );
			if ( roof.is_solid && roof.outside_y > ny - BODY_HEIGHT )
			{
				ny = roof.outside_y + BODY_HEIGHT;
				vy = 0;
			}
			on_ground = false;
		}
		x = nx;
		y = ny;
		anim += dt * ( vx != 0 && on_ground ? 12.0f : 5.0f );

		if ( on_ground )
		{
			events.cleaned = clean_under( level, x, y );
			if ( !spikes_under( level, x, y ) )
				safe_x = x;
			else if ( guard <= 0 )
				hurt( safe_x < x ? -1 : 1, events );
		}
		meet_enemies( level, events );
		return events;
	}

	void hurt( int away, StepEvents &inout events )
	{
		vy = -JUMP_SPEED * 0.8f;
		on_ground = false;
		knock = 0.35f;
		knock_speed = away * RUN_SPEED * 0.8f;
		guard = GUARD_SECONDS;
		events.hurt = true;
	}

	// Landing on a critter squashes it; running into one throws the player back.
	void meet_enemies( qo_scene ref level, StepEvents &inout events )
	{
		int count = level.get_collision_rect( box( y - BODY_HEIGHT, x - HALF_WIDTH, y, x + HALF_WIDTH ), SHAPE_ENEMY );
		for ( int i = 0; i < count; i++ )
		{
			enemy_critter_ptr( enemy ) = cast<enemy_critter>( level.get_collision_index( i ) );
			if ( enemy is null || enemy.squashed )
				continue;
			if ( vy > 0 && y < enemy.y - 12 )
			{
				enemy.squash( level );
				vy = -JUMP_SPEED * 0.6f;
				on_ground = false;
				events.squashed = true;
				events.squash_x = enemy.x;
				events.squash_y = enemy.y;
			}
			else if ( guard <= 0 )
				hurt( x < enemy.x ? -1 : 1, events );
		}
	}

	bool running()
	{
		return vx != 0 && on_ground;
	}

	// Hidden every other tenth of a second while it cannot be hurt.
	bool blinked_out()
	{
		return guard > 0 && int( guard * 10 ) % 2 == 1;
	}
};

// A purple critter that paces to and fro around where the level put it.
class enemy_critter : actor
{
	persist float home_x;
	persist float range;
	persist int life_max;
	qo_collision_shape_ptr( shape );
	float anim;
	bool squashed;

	enemy_critter()
	{
		squashed = false;
		anim = 0;
	}

	void step( qo_scene ref level )
	{
		if ( squashed )
			return;
		x += face * 70.0f * STEP_SECONDS;
		if ( x > home_x + range )
			face = -1;
		else if ( x < home_x - range )
			face = 1;
		anim += STEP_SECONDS * 6.0f;
		qo_rectangle r = box( y - 34, x - 22, y, x + 22 );
		if ( shape is null )
			@shape = level.add_collision( self, r, 0, 0, SHAPE_ENEMY );
		else
			shape.update_rectangle( r, 0, 0 );
	}

	void squash( qo_scene ref level )
	{
		squashed = true;
		if ( shape !is null )
			shape.remove();
		level.remove_entity( self );
	}
};

class coin_pickup : actor
{
	bool taken;

	coin_pickup()
	{
		taken = false;
	}

	bool touches( player ref p )
	{
		return !taken && abs( p.x - x ) < 36 && y > p.y - BODY_HEIGHT - 16 && y < p.y + 16;
	}

	void take( qo_scene ref level )
	{
		taken = true;
		level.remove_entity( self );
	}
};
