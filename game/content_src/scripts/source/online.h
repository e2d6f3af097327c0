#pragma once
#include "dummy.h"
#include "score_board.h"

// Any backend index reaches the same service; the game keeps to one.
const uint ONLINE_BACKEND = 1;

const uint ONLINE_LOOKING = 0;
const uint ONLINE_OFFLINE = 1;
const uint ONLINE_LOGGING_IN = 2;
const uint ONLINE_READY = 3;

const uint ONLINE_BACK = 0;
const uint ONLINE_TEXT = 1;
const float ONLINE_NOTE_SECONDS = 5.0f;

qo_text_field ref online_text( uint size, uint colour, uint width )
{
	qo_text_field_ptr( t ) = qo_text_field();
	t.set_font( "sans", size );
	t.colour = colour;
	t.width = width;
	return t;
}

// The game's side of the online service: the account, the score list, finished runs and levels handed
// over by URL. Every call here returns at once; the game plays the same without the service.
//
// The player is logged in as the guest by itself, once a first score-list request shows that the service
// answers: without a service no login is left pending (the engine would retry it for ever), and the game
// says once that it is offline.
class Online
{
	qo_render_scene_ptr( scene );
	qo_scene_ptr( level_scene );
	string level_name;
	uint state;
	ScoreBoard scores;
	array<qo_http_request@> submissions;
	array<string> submitted_levels;
	string message;
	float note_left;
	float scale;
	float half_width;
	float half_height;
	qo_text_field_ptr( heading );
	qo_text_field_ptr( status );
	qo_text_field_ptr( list );
	qo_text_field_ptr( note );

	void create( qo_render_scene ref overlay )
	{
		@scene = overlay;
		// The overlay keeps the view size it was made at as its frame, as the HUD does.
		half_width = 960;
		half_height = 540;
		if ( get_screen_width() > 0 && get_screen_height() > 0 )
		{
			half_width = get_screen_width() * 0.5f;
			half_height = get_screen_height() * 0.5f;
		}
		scale = half_height / 540.0f;
		@heading = online_text( 36, 0xFFFFD54A, 480 );
		heading.text = "Online";
		@status = online_text( 24, 0xFFF4F6FA, 480 );
		@list = online_text( 24, 0xFFF4F6FA, 480 );
		@note = online_text( 24, 0xFFF4F6FA, 900 );
		note.align = 2;
		note_left = 0;
		message = "";
		level_name = "";
		set_backend_index( ONLINE_BACKEND );
		state = ONLINE_LOOKING;
		scores.fetch( level_name, 0 );
		update_status();
	}

	// The game plays this level (after create, and again whenever it loads another): the score list becomes
	// that level's, and a finished run is sent with the replay that `played` recorded.
	void level_started( qo_scene ref played, const string &in name )
	{
		@level_scene = played;
		if ( name == level_name )
			return;
		// Before the login the list is asked for once it is done.
		level_name = name;
		if ( state == ONLINE_READY )
			scores.fetch( level_name, get_user_uid() );
		update_status();
	}

	// Once a frame, menu open or not.
	void step( float dt )
	{
		if ( note_left > 0 )
			note_left -= dt;
		if ( state == ONLINE_LOGGING_IN && get_user_uid() != 0 )
			logged_in();
		if ( scores.poll() )
			scores_arrived();
		poll_submissions();
		poll_level_requests();
	}

	void scores_arrived()
	{
		if ( state == ONLINE_LOOKING )
		{
			if ( !scores.answered )
			{
				state = ONLINE_OFFLINE;
				print( "game: online: offline, the online service is not reachable\n" );
				update_status();
				return;
			}
			state = ONLINE_LOGGING_IN;
			print( "game: online: the service answers, logging in as guest\n" );
			guest_login();
			update_status();
			return;
		}
		if ( level_name.length() == 0 )
			return;
		print( "game: online: scores of " + level_name + ": " + scores.summary + "\n" );
		for ( uint i = 0; i < scores.rows.length(); i++ )
			print( "game: online: " + scores.rows[i] + "\n" );
		update_status();
	}

	void logged_in()
	{
		state = ONLINE_READY;
		print( "game: online: logged in as guest, player " + get_user_uid() + "\n" );
		if ( level_name.length() > 0 )
			scores.fetch( level_name, get_user_uid() );
		update_status();
	}

	// Over the HUD, every frame.
	void draw()
	{
		if ( note_left <= 0 )
			return;
		float s = scale;
		note.draw( scene, ONLINE_TEXT, 1, half_width - 924 * s, -half_height + 24 * s, s, s, 0 );
	}

	// While the menu is open, beside it.
	void menu_draw()
	{
		float s = scale;
		float left = 380 * s;
		float right = 900 * s;
		float top = -300 * s;
		scene.draw_rectangle_glass( ONLINE_BACK, 0, left, top, right, 240 * s, 0, 0x80102040 );
		if ( state == ONLINE_OFFLINE )
			scene.draw_gradient( ONLINE_BACK, 0, left, top, right, top + 110 * s, 0xE0B04040, 0xE0903030,
				0x80602020, 0x80802828 );
		else
			scene.draw_gradient( ONLINE_BACK, 0, left, top, right, top + 110 * s, 0xE030B0A0, 0xE0208878,
				0x80105048, 0x80186860 );
		heading.draw( scene, ONLINE_TEXT, 0, left + 20 * s, top + 10 * s, s, s, 0 );
		status.draw( scene, ONLINE_TEXT, 0, left + 20 * s, top + 62 * s, s, s, 0 );
		list.draw( scene, ONLINE_TEXT, 0, left + 20 * s, top + 130 * s, s, s, 0 );
	}

	// A run reached the end of a level; its replay is still in the scene.
	void run_finished( const string &in finished_level, uint time_ms, uint coins )
	{
		string run = finished_level + " in " + run_time_text( time_ms );
		if ( state != ONLINE_READY || level_scene is NULL )
		{
			string why = state == ONLINE_OFFLINE ? "offline" : ( state != ONLINE_READY ? "not logged in yet" : "no level scene" );
			print( "game: online: run on " + run + " not sent, " + why + "\n" );
			return;
		}
		qo_http_request_ptr( submission ) = qo_http_request( "submit_score" );
		submission.add_var( "user", "" + get_user_uid() );
		submission.add_var( "character", "0" );
		submission.add_var( "level", finished_level );
		submission.add_var( "score1", "" + ( coins > 255 ? uint( 255 ) : coins ) );
		submission.add_var( "score2", "0" );
		submission.add_var( "time", "" + time_ms );
		// Adds the replay and signs the fields above with the login key and the level's identity.
		level_scene.replay_initialise_request( submission );
		submission.submit();
		submissions.insertLast( submission );
		submitted_levels.insertLast( finished_level );
		print( "game: online: sending run on " + run + ", " + coins + " coins\n" );
	}

	void poll_submissions()
	{
		for ( uint i = 0; i < submissions.length(); )
		{
			if ( submissions[i].get_state() == 0 )
			{
				i++;
				continue;
			}
			submission_answered( submissions[i], submitted_levels[i] );
			submissions.removeAt( i );
			submitted_levels.removeAt( i );
		}
	}

	void submission_answered( qo_http_request ref reply, const string &in finished_level )
	{
		string answer = reply.get_result_string();
		if ( reply.parse_vorne_login() == 0 )
		{
			// "0_" and the id the service keeps the replay under.
			string replay = answer.length() > 2 ? answer.substr( 2, answer.length() - 2 ) : "?";
			print( "game: online: run on " + finished_level + " accepted, replay " + replay + "\n" );
			show_note( "Run sent to the score list of " + finished_level );
			if ( finished_level == level_name )
				scores.fetch( level_name, get_user_uid() );
			return;
		}
		print( "game: online: run on " + finished_level + " not accepted: " + reply.get_error_string() + "\n" );
		show_note( "Run not accepted: " + reply.get_error_string() );
	}

	// Levels handed over by a "ravelwick://" URL arrive here; the engine downloads them.
	void poll_level_requests()
	{
		check_level_requests();
		if ( get_level_request_status() == 0 )
			return;
		string name = get_level_request_name();
		if ( get_level_request_is_replay() )
		{
			print( "game: online: a replay of " + name + " arrived\n" );
			return;
		}
		print( "game: online: downloaded level " + name + "\n" );
		show_note( "Downloaded level " + name );
		play_level( name, true );
	}

	void show_note( const string &in text )
	{
		message = text;
		note.text = text;
		note_left = ONLINE_NOTE_SECONDS;
		update_status();
	}

	void update_status()
	{
		if ( state == ONLINE_LOOKING )
			status.text = "Looking for the online service...";
		else if ( state == ONLINE_OFFLINE )
			status.text = "Offline";
		else if ( state == ONLINE_LOGGING_IN )
			status.text = "Logging in as guest...";
		else
			status.text = "Logged in as guest, player " + get_user_uid();
		string shown = "";
		if ( state == ONLINE_READY && level_name.length() > 0 )
			shown = scores.text();
		else if ( state == ONLINE_READY )
			shown = "No level played yet";
		else if ( state == ONLINE_OFFLINE )
			shown = "The online service is not reachable:\nno logins, score lists or shared levels\nuntil the next start.";
		if ( message.length() > 0 )
			shown += ( shown.length() > 0 ? "\n\n" : "" ) + message;
		list.text = shown;
	}
};

Online online;
