#pragma once
#include "dummy.h"

// What the game keeps between runs. The engine saves the marked members of the globals
// config_persist, stats_persist and fog_presets.
class GameConfig
{
public:
	persist float music_volume;
	persist float sound_volume;
	persist bool full_screen;
	persist bool configured;
	// The player's own account on the online service; the password scrambled, as hexadecimal digits.
	persist string account_name;
	persist string account_password;

	GameConfig()
	{
		music_volume = 0.7f;
		sound_volume = 0.8f;
		full_screen = true;
		configured = false;
	}
};

class GameStats
{
public:
	persist uint runs;
	persist uint coins_total;
	persist uint best_round;
	persist float seconds_played;
	persist uint runs_finished;
	persist uint best_time_ms;
	// Where the run in progress stood when it was last saved; empty when no run is under way.
	persist string progress_level;
	persist float progress_x;
	persist float progress_y;
	persist uint progress_coins;
	persist bool progress_checkpoint;
};

// Colours that distant layers fade towards, nearest layer first.
class FogPresets
{
public:
	persist array<uint> colours;
};

GameConfig config_persist;
GameStats stats_persist;
FogPresets fog_presets;

const uint STATS_SLOT = 1;

void load_saved_state()
{
	load_config_persist();
	load_stats_persist_engine( STATS_SLOT );
	load_fog_presets();
	if ( !config_persist.configured )
	{
		config_persist = GameConfig();
		config_persist.configured = true;
	}
	if ( fog_presets.colours.length() < 3 )
	{
		fog_presets.colours.resize( 0 );
		fog_presets.colours.insertLast( 0xFF9FC4E0 );
		fog_presets.colours.insertLast( 0xFFB8D4EA );
		fog_presets.colours.insertLast( 0xFFD2E4F2 );
	}
	config_persist.music_volume = clamp_unit( config_persist.music_volume );
	config_persist.sound_volume = clamp_unit( config_persist.sound_volume );
}

void save_state()
{
	save_config_persist();
	save_stats_persist( STATS_SLOT );
	save_fog_presets();
	// The engine's writers report a failure only in its log.
	print( "game: saving config and stats\n" );
}

float clamp_unit( float v )
{
	if ( v < 0 )
		return 0;
	if ( v > 1 )
		return 1;
	return v;
}
