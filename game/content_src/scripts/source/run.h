#pragma once
#include "dummy.h"
#include "world.h"

// A run through a level: fixed steps of 1/60 s, each recorded in the scene's replay as the player's
// intents (and every 8th as the player's position), so that the last finished run can be played back to
// the same end. A run that starts from a saved game says so in the replay's character, 1 instead of 0.
const uint RUN_PLAYING = 0;
const uint RUN_FINISHED = 1;
const uint RUN_WATCHING = 2;
const uint MAX_STEPS_PER_FRAME = 4;
const uint PLAYER_REPLAY_UID = 1;
const uint FROM_START = 0;
const uint FROM_SAVE = 1;
// A watched replay that stops short of the end gives the view back this many steps after its track ends.
const uint TRACK_LOST_STEPS = 120;
// How long the end of somebody else's run stays on screen before the player's own game comes back.
const float RETURN_SECONDS = 2.5f;

// The saved game a resumed run starts from, kept apart from the one the player's progress overwrites.
string run_start_save( const string &in level_name )
{
	return level_name + "-run";
}

class Run
{
	uint state;
	uint steps;
	uint coins;
	// The run's time starts at the player's first move, not when the level appears.
	bool moved;
	uint moved_at;
	// The step of the track's next position; one behind the playback once the track has ended.
	uint track_step;
	float pending;
	float start_x;
	float start_y;
	bool has_replay;
	bool checkpoint_reached;
	uint start_coins;
	// Outcome of the last finished run, which a watched replay is held against.
	uint finished_coins;
	float finished_x;
	float finished_y;
	uint finished_time_ms;
	// Somebody else's run from the service is being watched; then the player's own level comes back.
	bool watching_other;
	bool fetching;
	string watched_player;
	string own_level;
	bool own_downloaded;
	float return_in;

	Run()
	{
		state = RUN_FINISHED;
		steps = 0;
		coins = 0;
		moved = false;
		moved_at = 0;
		track_step = 0;
		watching_other = false;
		fetching = false;
		return_in = 0;
		pending = 0;
		has_replay = false;
		checkpoint_reached = false;
		start_coins = 0;
	}

	// Starts at the level's beginning, or where the saved progress of this level left off.
	void begin()
	{
		if ( !world.downloaded && stats_persist.progress_level == world.level_name )
		{
			world.level.load_save_game( world.level_name );
			world.settle();
			start_x = stats_persist.progress_x;
			start_y = stats_persist.progress_y;
			coins = stats_persist.progress_coins;
			checkpoint_reached = stats_persist.progress_checkpoint;
			world.level.save_checkpoint( true, run_start_save( world.level_name ) );
			record( FROM_SAVE );
			print( "game: resumed " + world.level_name + " at " + int( start_x ) + " " + int( start_y ) +
				", run coins " + coins + ", coins total " + stats_persist.coins_total + "\n" );
			return;
		}
		start_x = level_persist.start_x;
		start_y = level_persist.start_y;
		coins = 0;
		checkpoint_reached = false;
		record( FROM_START );
		print( "game: run started on " + world.level_name + "\n" );
	}

	void record( uint from )
	{
		world.place_player( start_x, start_y );
		world.level.replay_start_recording( from, world.level_name );
		reset_clock();
		start_coins = coins;
		state = RUN_PLAYING;
		has_replay = false;
	}

	void reset_clock()
	{
		steps = 0;
		pending = 0;
		moved = false;
		moved_at = 0;
		track_step = 0;
	}

	// The run's time so far, from the first move on.
	uint time_ms()
	{
		return moved ? ( steps - moved_at ) * 1000 / 60 : 0;
	}

	// A fresh run from the level's beginning, its file loaded again.
	void restart()
	{
		if ( watching_other )
		{
			come_back();
			return;
		}
		forget_progress();
		world.load( world.level_name, world.downloaded );
		begin();
	}

	void play_level( const string &in name, bool from_downloads )
	{
		forget_progress();
		world.load( name, from_downloads );
		begin();
	}

	// False when there is no finished run to watch.
	bool watch()
	{
		if ( !has_replay )
		{
			print( "game: no finished run to watch\n" );
			return false;
		}
		world.load( world.level_name, world.downloaded );
		if ( world.level.replay_get_character() == FROM_SAVE )
			world.level.load_save_game( run_start_save( world.level_name ) );
		world.settle();
		start_playback( start_x, start_y, start_coins );
		print( "game: watching the last run\n" );
		return true;
	}

	void start_playback( float x, float y, uint from_coins )
	{
		world.level.replay_start_playback();
		world.place_player( x, y );
		reset_clock();
		coins = from_coins;
		return_in = 0;
		state = RUN_WATCHING;
	}

	// A replay from the service is in the scene now, in place of the run's own recording: the run under way
	// is kept where it stands, the replay's level is loaded and the replay played.
	void watch_other( const string &in player_name, const string &in level, bool from_downloads )
	{
		hold_for( player_name );
		fetching = false;
		world.load( level, from_downloads );
		// A run that started from a saved game starts where its track puts the player.
		start_playback( level_persist.start_x, level_persist.start_y, 0 );
		print( "game: watching " + player_name + "'s run on " + level + "\n" );
	}

	// The replay is in the scene and its level on the way: the run stops until it is there.
	void hold_for( const string &in player_name )
	{
		if ( !watching_other )
		{
			if ( state == RUN_PLAYING )
				keep_progress();
			own_level = world.level_name;
			own_downloaded = world.downloaded;
		}
		has_replay = false;
		watching_other = true;
		watched_player = player_name;
		fetching = true;
		return_in = 0;
		state = RUN_FINISHED;
	}

	// The scene's recording was replaced by a replay that cannot be played here: the run goes on from
	// where it stands, recorded afresh.
	void recording_lost()
	{
		if ( watching_other )
			return;
		if ( state == RUN_PLAYING )
			keep_progress();
		has_replay = false;
		world.load( world.level_name, world.downloaded );
		begin();
	}

	// Back to the player's own level, and to where the run under way stood.
	void come_back()
	{
		watching_other = false;
		fetching = false;
		return_in = 0;
		print( "game: back to " + own_level + "\n" );
		world.load( own_level, own_downloaded );
		begin();
	}

	// Runs as many fixed steps as the frame's time holds (at most a few, so a stall does not snowball).
	void frame( float dt )
	{
		if ( state == RUN_FINISHED )
		{
			// The world holds still at the end; what the end threw up still flies.
			world.effects.step( world.hero, world.camera_x, world.camera_y );
			if ( return_in > 0 )
			{
				return_in -= dt;
				if ( return_in <= 0 )
					come_back();
			}
			return;
		}
		pending += dt;
		uint done = 0;
		while ( pending >= STEP_SECONDS && done < MAX_STEPS_PER_FRAME && state != RUN_FINISHED )
		{
			pending -= STEP_SECONDS;
			done++;
			step();
		}
		if ( pending > STEP_SECONDS )
			pending = 0;
	}

	replay_state read_input()
	{
		replay_state intent;
		int dir = 0;
		if ( left_held() )
			dir -= 1;
		if ( right_held() )
			dir += 1;
		if ( dir != 0 )
			walk_target_set = false;
		else if ( walk_target_set )
		{
			if ( abs( walk_target_x - world.hero.x ) < 8 )
				walk_target_set = false;
			else
				dir = walk_target_x > world.hero.x ? 1 : -1;
		}
		intent.x_intent = dir;
		intent.y_intent = 0;
		intent.jump_intent = jump_held() ? 1 : 0;
		intent.dash_intent = 0;
		intent.fall_intent = 0;
		intent.light_intent = 0;
		intent.heavy_intent = 0;
		return intent;
	}

	void step()
	{
		replay_state intent;
		if ( state == RUN_PLAYING )
		{
			intent = read_input();
			world.level.replay_set_state( intent );
			world.level.replay_next_frame();
		}
		else
		{
			// Playback has the intents of this step ready; stepping the replay readies the next.
			intent = world.level.replay_get_state();
			world.level.replay_next_frame();
		}
		if ( !moved && ( intent.x_intent != 0 || intent.jump_intent != 0 ) )
		{
			moved = true;
			moved_at = steps;
		}
		StepEvents events = world.hero.step( world.level, intent );
		WorldEvents found = world.step_entities();
		steps++;
		keep_or_follow_track();
		react( events, found );
		if ( world.hero.y > ( DEEPEST_ROW + 8 ) * TILE_SIZE )
			world.place_player( start_x, start_y );
		if ( level_persist.goal_x > 0 && world.hero.x >= level_persist.goal_x )
			reach_end();
		check_watch_end();
	}

	// Every 8th step the recording keeps the player's position; playback puts the player back on it.
	void keep_or_follow_track()
	{
		uint slot = world.level.replay_get_uid( PLAYER_REPLAY_UID );
		if ( state == RUN_PLAYING )
		{
			replay_frame f;
			f.x = int( world.hero.x );
			f.y = int( world.hero.y );
			f.x_speed = int( world.hero.vx );
			f.y_speed = int( world.hero.vy );
			world.level.replay_add_frame( slot, f );
			return;
		}
		replay_frame f = world.level.replay_get_frame( slot );
		track_step = f.frame;
		if ( f.is_valid == 1 && ( abs( f.x - world.hero.x ) > 1 || abs( f.y - world.hero.y ) > 1 ) )
		{
			world.hero.x = f.x;
			world.hero.y = f.y;
		}
	}

	void react( StepEvents &in events, WorldEvents &in found )
	{
		player_ptr( p ) = world.hero;
		if ( events.jumped )
		{
			world.effects.sound( "jump", p.x, p.y );
			if ( state == RUN_PLAYING )
				print( "game: jump\n" );
		}
		if ( events.landed && events.land_speed > 1200 )
			world.effects.burst( world.effects.sparks, p.x, p.y );
		if ( events.hurt )
		{
			// A click-walk into the spikes would walk straight back in.
			walk_target_set = false;
			world.effects.sound( "hurt", p.x, p.y );
			if ( state == RUN_PLAYING )
				print( "game: hurt at " + int( p.x ) + "\n" );
		}
		if ( events.squashed )
		{
			world.effects.burst( world.effects.sparks, events.squash_x, events.squash_y - 16 );
			world.effects.sound( "squash", events.squash_x, events.squash_y );
			if ( state == RUN_PLAYING )
				print( "game: critter squashed at " + int( events.squash_x ) + "\n" );
		}
		if ( events.cleaned > 0 )
		{
			world.effects.burst( world.effects.mud, p.x, p.y - 6 );
			if ( state == RUN_PLAYING )
				print( "game: mud cleaned at " + int( p.x ) + "\n" );
		}
		for ( uint i = 0; i < found.coins; i++ )
			take_coin( found.coin_x, found.coin_y );
		if ( !checkpoint_reached && level_persist.checkpoint_x > 0 && p.x >= level_persist.checkpoint_x )
			reach_checkpoint();
	}

	void take_coin( float x, float y )
	{
		coins++;
		world.effects.sound( "coin", x, y );
		if ( state != RUN_PLAYING )
			return;
		stats_persist.coins_total++;
		if ( coins > stats_persist.best_round )
			stats_persist.best_round = coins;
		keep_progress();
		print( "game: coin " + stats_persist.coins_total + ", run coins " + coins + ", saving at " +
			int( world.hero.x ) + " " + int( world.hero.y ) + "\n" );
	}

	void reach_checkpoint()
	{
		checkpoint_reached = true;
		world.effects.burst( world.effects.sparks, level_persist.checkpoint_x, level_persist.checkpoint_y - 60 );
		world.effects.sound( "checkpoint", level_persist.checkpoint_x, level_persist.checkpoint_y );
		if ( state != RUN_PLAYING )
			return;
		keep_progress();
		print( "game: checkpoint at " + int( world.hero.x ) + " " + int( world.hero.y ) + "\n" );
	}

	// The level's state as a saved game and where the player stands in the stats: what the next start
	// puts back if the game ends before the run does.
	void keep_progress()
	{
		if ( world.downloaded )
		{
			save_state();
			return;
		}
		world.level.save_checkpoint( true, world.level_name );
		stats_persist.progress_level = world.level_name;
		stats_persist.progress_x = world.hero.x;
		stats_persist.progress_y = world.hero.y;
		stats_persist.progress_coins = coins;
		stats_persist.progress_checkpoint = checkpoint_reached;
		save_state();
	}

	void forget_progress()
	{
		if ( stats_persist.progress_level == "" )
			return;
		stats_persist.progress_level = "";
		save_state();
	}

	void reach_end()
	{
		world.effects.sound( "finish", world.hero.x, world.hero.y );
		world.effects.burst( world.effects.sparks, world.hero.x, world.hero.y - 80 );
		uint run_ms = time_ms();
		if ( state == RUN_WATCHING )
		{
			end_watching();
			print( "game: replay finished in " + steps + " steps, time " + run_ms + " ms, coins " + coins +
				", at " + int( world.hero.x ) + " " + int( world.hero.y ) + "\n" );
			return;
		}
		world.level.replay_finish_recording();
		state = RUN_FINISHED;
		has_replay = true;
		finished_coins = coins;
		finished_time_ms = run_ms;
		finished_x = world.hero.x;
		finished_y = world.hero.y;
		stats_persist.runs_finished++;
		if ( stats_persist.best_time_ms == 0 || run_ms < stats_persist.best_time_ms )
			stats_persist.best_time_ms = run_ms;
		stats_persist.progress_level = "";
		save_state();
		print( "game: run finished in " + steps + " steps, time " + run_ms + " ms, coins " + coins + ", at " +
			int( world.hero.x ) + " " + int( world.hero.y ) + "\n" );
		online.run_finished( world.level_name, run_ms, coins );
	}

	void end_watching()
	{
		state = RUN_FINISHED;
		if ( watching_other )
			return_in = RETURN_SECONDS;
	}

	// A replay that stops short of the end (its level changed, or it ended early) gives the view back.
	void check_watch_end()
	{
		if ( state == RUN_WATCHING && steps > track_step + TRACK_LOST_STEPS )
		{
			end_watching();
			print( "game: replay ended at " + int( world.hero.x ) + " " + int( world.hero.y ) + "\n" );
		}
	}
};

float walk_target_x = 0;
bool walk_target_set = false;
