#pragma once
#include "dummy.h"

// Every filth and spike call of the game: the level lays them, the player cleans and treads on them.
const uint8 FILTH_GRIME = 1;
const uint8 SPIKES = 9;

void add_spikes( qo_scene ref level, int x, int y )
{
	level.set_tile_filth( x, y, SPIKES, true, true, true, false, false, false );
}

void add_filth( qo_scene ref level, int x, int y )
{
	level.set_tile_filth( x, y, FILTH_GRIME, true, true, true, false, false, false );
}

// Cleans the tops of the tiles under the feet at (x, y); returns the number of sides cleaned. Spikes stay:
// without overwrite a cleaning pass leaves them alone.
uint clean_under( qo_scene ref level, float x, float y )
{
	return level.project_tile_filth( x, y - 12, 40, 16, 0, 180, 48, 90, false, true );
}

// True when the top of the tile under (x, y) carries spikes.
bool spikes_under( qo_scene ref level, float x, float y )
{
	int tx = int( floor( x / TILE_SIZE ) );
	int ty = int( floor( ( y + 1 ) / TILE_SIZE ) );
	return level.get_tile_filth( tx, ty ).get_top() >= SPIKES;
}
