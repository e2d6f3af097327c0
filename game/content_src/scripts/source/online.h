#pragma once
#include "dummy.h"

// The game's side of the online service: the account, the score list, uploads and levels handed over by
// URL. Every call here returns at once; the game plays the same without the service.
class Online
{
	void create( qo_render_scene ref overlay )
	{
	}

	// Once a frame, menu open or not.
	void step( float dt )
	{
	}

	// Over the HUD, every frame.
	void draw()
	{
	}

	// While the menu is open, beside it.
	void menu_draw()
	{
	}

	// A run reached the end of a level; its replay is still in the scene.
	void run_finished( const string &in level_name, uint time_ms, uint coins )
	{
	}
};

Online online;
