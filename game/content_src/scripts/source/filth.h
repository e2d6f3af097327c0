#pragma once
#include "dummy.h"

// Every filth and spike call of the game: the level lays them, the player cleans and treads on them.
const uint8 FILTH_GRIME = 1;
const uint8 SPIKES = 9;

void add_spikes( qo_scene ref level, int x, int y )
{
}

void add_filth( qo_scene ref level, int x, int y )
{
}

// Cleans the tops of the tiles under the feet at (x, y); returns the number of sides cleaned.
uint clean_under( qo_scene ref level, float x, float y )
{
	return 0;
}

// True when the top of the tile under (x, y) carries spikes.
bool spikes_under( qo_scene ref level, float x, float y )
{
	return false;
}
