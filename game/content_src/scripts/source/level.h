#pragma once
#include "dummy.h"
#include "filth.h"

// The game's own level, "thornfield": built here through the scene's writers at the first start when
// content/levels2/ lacks it, saved, and from then on loaded like any level.
const string LEVEL_NAME = "thornfield";
const uint MAIN_LAYER = 19;
const float TILE_SIZE = 48.0f;
const uint TILESET = 1;
const uint8 EARTH = 1;
const uint8 STONE = 2;
const int DEEPEST_ROW = 14;
// The outer walls at both ends: columns LEFT_WALL and RIGHT_WALL onwards, WALL_COLUMNS wide.
const int LEFT_WALL = -14;
const int RIGHT_WALL = 113;
const int WALL_COLUMNS = 5;
const float LEVEL_LEFT_END = LEFT_WALL * TILE_SIZE;
const float LEVEL_RIGHT_END = ( RIGHT_WALL + WALL_COLUMNS ) * TILE_SIZE;

// Prop sets and groups of the sprite set "ravelwick": the prop (1, group, index) draws "<group>_<index>".
const uint PROP_SET = 1;
const uint PROP_TREE = 1;
const uint PROP_BUSH = 2;
const uint PROP_FLAG = 3;
const uint PROP_GOAL = 4;
const uint PROP_HILL = 5;

// Layers of the level's render scene: 0 to 5 are the backdrop, 19 the tiles.
const uint LAYER_STARS = 0;
const uint LAYER_HILLS = 2;
const uint LAYER_BEHIND = 18;
const uint LAYER_ACTORS = 19;
const uint LAYER_FRONT = 20;
const uint SUB_PROPS = 5;
const uint SUB_ACTORS = 20;
const uint SUB_PARTICLES = 22;

// What a level file keeps of its own script state. The game's levels say where a run starts, where its
// checkpoint stands and where it ends; a level that says nothing starts at the origin and has no end.
class LevelState
{
public:
	persist string title;
	persist float start_x;
	persist float start_y;
	persist float checkpoint_x;
	persist float checkpoint_y;
	persist float goal_x;
	persist uint coin_count;
};

LevelState level_persist;
LevelState temp_level_persist;

// Rows count down from the meadow's surface at row 0: a column's ground is solid from its surface row to
// DEEPEST_ROW; a slope tile may sit on top of it.
class LevelBuilder
{
	qo_scene_ptr( level );
	uint coins;

	void build( qo_scene ref target )
	{
		@level = target;
		coins = 0;
		level_persist.title = "Thornfield";
		level_persist.start_x = 24;
		level_persist.start_y = 0;

		wall( LEFT_WALL, LEFT_WALL + WALL_COLUMNS - 1, -8 );
		flat( -10, 14, 0, EARTH );
		// A gentle rise: a two-tile slope of 26 degrees, then a 45 degree ramp.
		rise_gentle( 15, 0 );
		flat( 17, 24, -1, EARTH );
		slope( 25, -1, 20, EARTH );
		flat( 26, 31, -2, EARTH );
		fall_gentle( 32, -1 );
		flat( 34, 45, -1, EARTH );
		// A stone step to jump onto, and a 45 degree ramp down from it.
		flat( 46, 52, -3, STONE );
		slope( 53, -2, 17, EARTH );
		flat( 54, 60, -2, EARTH );
		// The spike pit: two tiles deep, spikes on its floor.
		flat( 61, 65, 0, STONE );
		flat( 66, 80, -2, EARTH );
		rise_gentle( 81, -2 );
		rise_gentle( 83, -3 );
		flat( 85, 95, -4, STONE );
		fall_gentle( 96, -3 );
		flat( 98, 112, -3, EARTH );
		wall( RIGHT_WALL, RIGHT_WALL + WALL_COLUMNS - 1, -12 );

		for ( int x = 61; x <= 65; x++ )
			add_spikes( level, x, 0 );
		for ( int x = 68; x <= 78; x++ )
			add_filth( level, x, -2 );

		tree( 4, 0 );
		tree( 28, -2 );
		tree( 70, -2 );
		tree( 102, -3 );
		bush( -4, 0 );
		bush( 20, -1 );
		bush( 57, -2 );
		bush( 90, -4 );

		level_persist.checkpoint_x = 58 * TILE_SIZE + 24;
		level_persist.checkpoint_y = -2 * TILE_SIZE;
		prop( PROP_FLAG, 1, level_persist.checkpoint_x, level_persist.checkpoint_y, LAYER_BEHIND, SUB_PROPS, 1 );
		level_persist.goal_x = 108 * TILE_SIZE;
		prop( PROP_GOAL, 1, level_persist.goal_x + 24, -3 * TILE_SIZE, LAYER_BEHIND, SUB_PROPS, 1 );

		critter( 40, -1, 150 );
		critter( 88, -4, 120 );
		coin_row( 8, 0, 3 );
		coin_row( 19, -1, 3 );
		coin_row( 48, -3, 3 );
		coin_row( 62, 0, 3 );
		coin_row( 72, -2, 4 );
		coin_row( 100, -3, 3 );
		level_persist.coin_count = coins;
		level.process_pending();
	}

	// Far hills live in the level's blocks, which exist once the level has been saved.
	void add_backdrop()
	{
		for ( int i = -2; i < 12; i++ )
			prop( PROP_HILL, 1, i * 900.0f, 40.0f, LAYER_HILLS, 0, 1 );
	}

	void column( int x, int top, uint8 sprite )
	{
		for ( int y = top; y <= DEEPEST_ROW; y++ )
			level.set_tile( x, y, MAIN_LAYER, true, 0, TILESET, sprite, 0 );
	}

	void flat( int from, int to, int top, uint8 sprite )
	{
		for ( int x = from; x <= to; x++ )
			column( x, top, sprite );
	}

	void wall( int from, int to, int top )
	{
		flat( from, to, top, STONE );
	}

	void slope( int x, int ground, int shape, uint8 sprite )
	{
		column( x, ground, sprite );
		level.set_tile( x, ground - 1, MAIN_LAYER, true, shape, TILESET, sprite, 0 );
	}

	// Up by one row over two columns: shape 10 is the lower half of the slope, 9 the upper.
	void rise_gentle( int x, int ground )
	{
		slope( x, ground, 10, EARTH );
		slope( x + 1, ground, 9, EARTH );
	}

	// Down by one row over two columns, from a surface one row above `ground`.
	void fall_gentle( int x, int ground )
	{
		slope( x, ground, 1, EARTH );
		slope( x + 1, ground, 2, EARTH );
	}

	void prop( uint group, uint index, float x, float y, uint layer, uint sub, float scale )
	{
		qo_prop_ptr( p ) = qo_prop();
		p.prop_set = PROP_SET;
		p.prop_group = group;
		p.prop_index = index;
		p.layer_group = layer;
		p.layer_sub = sub;
		p.x = x;
		p.y = y;
		// Level files keep only the sign of a prop's scale.
		p.scale_x = scale;
		p.scale_y = scale;
		level.add_prop( p );
	}

	void tree( int column, int top )
	{
		prop( PROP_TREE, 1, column * TILE_SIZE + 24, top * TILE_SIZE, LAYER_BEHIND, SUB_PROPS, 1 );
	}

	void bush( int column, int top )
	{
		prop( PROP_BUSH, 1, column * TILE_SIZE + 24, top * TILE_SIZE, LAYER_FRONT, SUB_PROPS, 1 );
	}

	void critter( int column, int top, float range )
	{
		enemy_critter e;
		e.x = column * TILE_SIZE + 24;
		e.y = top * TILE_SIZE;
		e.home_x = e.x;
		e.range = range;
		e.life_max = 3;
		level.add_entity_streaming( e.self, true );
	}

	void coin_row( int column, int top, int count )
	{
		for ( int i = 0; i < count; i++ )
		{
			coin_pickup c;
			c.x = ( column + i ) * TILE_SIZE + 24;
			c.y = top * TILE_SIZE - 60;
			level.add_entity_streaming( c.self, true );
			coins++;
		}
	}
};

string read_file_bytes( const string &in path )
{
	file f;
	if ( f.open( path, "r" ) < 0 )
		return "";
	string bytes = f.readString( f.getSize() );
	f.close();
	return bytes;
}

// Builds the level into an empty scene and saves it where the scene's level lives.
void build_and_save( qo_scene ref level )
{
	LevelBuilder builder;
	builder.build( level );
	level.save_level();
	builder.add_backdrop();
	level.save_level();
}

// Builds the level into the scene, saves it, then loads it back and saves it again: the second file must
// be the first byte for byte, or the level writer and reader disagree.
void build_level_file( qo_scene ref level )
{
	build_and_save( level );
	string path = "content/levels2/" + LEVEL_NAME;
	string built = read_file_bytes( path );
	level.load_level( LEVEL_NAME );
	level.update();
	level.process_pending();
	level.save_level();
	string again = read_file_bytes( path );
	print( "game: level " + LEVEL_NAME + " built, " + built.length() + " bytes, saved again after loading: " +
		( built == again && built.length() > 0 ? "same" : "different" ) + "\n" );
}
