#pragma once
#include "dummy.h"
#include "score_board.h"

// Any backend index reaches the same service; the game keeps to one.
const uint ONLINE_BACKEND = 1;

const uint ONLINE_LOOKING = 0;
const uint ONLINE_OFFLINE = 1;
const uint ONLINE_LOGGING_IN = 2;
const uint ONLINE_READY = 3;
const uint ONLINE_REGISTERING = 4;
const uint ONLINE_PASSWORD_LOGIN = 5;

// The overlay's layers: the note sits with the HUD, the panel with the menu above it.
const uint ONLINE_NOTE_TEXT = 1;
const uint ONLINE_BACK = 2;
const uint ONLINE_TEXT = 3;
const float ONLINE_NOTE_SECONDS = 8.0f;

// Replies of the account requests: "3_" a taken name, "4_" a name or password the service does not know.
const uint REPLY_NAME_TAKEN = 3;
const uint REPLY_WRONG_LOGIN = 4;
const uint REGISTER_TRIES = 3;
// A backend login that has not come through by then is given up for the guest's.
const float LOGIN_SECONDS = 15.0f;
const string GUEST = "guest";
const string LETTERS = "abcdefghijklmnopqrstuvwxyz";
const string PASSWORD_SIGNS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const string HEX_DIGITS = "0123456789abcdef";

string random_text( const string &in alphabet, uint length )
{
	string text = "";
	for ( uint i = 0; i < length; i++ )
	{
		uint at = uint( rand() ) % alphabet.length();
		text += alphabet.substr( at, 1 );
	}
	return text;
}

// Scrambled passwords hold any byte, zero included, which a persisted string cannot keep: they are stored
// as hexadecimal digits.
string bytes_to_hex( const string &in bytes )
{
	string hex = "";
	for ( uint i = 0; i < bytes.length(); i++ )
		hex += HEX_DIGITS.substr( bytes[i] >> 4, 1 ) + HEX_DIGITS.substr( bytes[i] & 15, 1 );
	return hex;
}

string hex_to_bytes( const string &in hex )
{
	string bytes = "";
	for ( uint i = 0; i + 1 < hex.length(); i += 2 )
	{
		string one = " ";
		one[0] = uint8( hex_to_int( hex.substr( i, 2 ) ) );
		bytes += one;
	}
	return bytes;
}

qo_text_field ref online_text( uint size, uint colour, uint width )
{
	qo_text_field_ptr( t ) = qo_text_field();
	t.set_font( "sans", size );
	t.colour = colour;
	t.width = width;
	return t;
}

// The game's side of the online service: the account, the score list, finished runs, levels and replays
// handed over by URL, and sharing the level being played. Every call here returns at once, but sharing, which
// waits for the service; the game plays the same without the service.
//
// The player gets an account of its own: once a first score-list request shows that the service answers,
// the game registers a generated name and password the first time, keeps them in its config, and logs in
// with them (the password login, then the engine's backend login). The guest is the fallback when that
// fails. Without a service no login is left pending (the engine would retry it for ever), and the game says
// once that it is offline.
class Online
{
	qo_render_scene_ptr( scene );
	qo_scene_ptr( level_scene );
	string level_name;
	uint state;
	ScoreBoard scores;
	qo_http_request_ptr( account_request );
	string account;
	string password;
	uint register_tries;
	bool registered_now;
	float login_left;
	array<qo_http_request@> submissions;
	array<string> submitted_levels;
	bool replay_seen;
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
		account = "";
		password = "";
		register_tries = 0;
		registered_now = false;
		login_left = 0;
		replay_seen = false;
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
		poll_account();
		if ( state == ONLINE_LOGGING_IN && get_user_uid() != 0 )
			logged_in();
		else if ( state == ONLINE_LOGGING_IN && account != GUEST )
		{
			login_left -= dt;
			if ( login_left <= 0 )
				use_guest( "the login did not come through" );
		}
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
			print( "game: online: the service answers\n" );
			if ( config_persist.account_name.length() > 0 )
			{
				account = config_persist.account_name;
				password = decrypt_password( hex_to_bytes( config_persist.account_password ) );
				password_login();
			}
			else
				register_account();
			return;
		}
		if ( level_name.length() == 0 )
			return;
		print( "game: online: scores of " + level_name + ": " + scores.summary + "\n" );
		for ( uint i = 0; i < scores.rows.length(); i++ )
			print( "game: online: " + scores.rows[i] + "\n" );
		update_status();
	}

	// A new name of "player-" and six letters, with a password of its own.
	void register_account()
	{
		register_tries++;
		registered_now = true;
		account = "player-" + random_text( LETTERS, 6 );
		password = random_text( PASSWORD_SIGNS, 20 );
		state = ONLINE_REGISTERING;
		print( "game: online: registering " + account + "\n" );
		@account_request = qo_http_request( "register" );
		initialise_register_request( account_request, account, password, account + "@players.invalid" );
		account_request.submit();
		update_status();
	}

	void password_login()
	{
		state = ONLINE_PASSWORD_LOGIN;
		print( "game: online: logging in as " + account + "\n" );
		@account_request = qo_http_request( "login" );
		initialise_login_request( account_request, account, password );
		account_request.submit();
		update_status();
	}

	// The register and password-login replies. The backend login follows a password login at once: the
	// service honours it only shortly after.
	void poll_account()
	{
		if ( account_request is NULL || account_request.get_state() == 0 )
			return;
		qo_http_request_ptr( reply ) = account_request;
		@account_request = NULL;
		if ( state == ONLINE_REGISTERING )
		{
			uint code = reply.parse_vorne_register();
			if ( code == 0 )
			{
				config_persist.account_name = account;
				config_persist.account_password = bytes_to_hex( encrypt_password( password ) );
				save_state();
				print( "game: online: registered " + account + "\n" );
				password_login();
			}
			else if ( code == REPLY_NAME_TAKEN && register_tries < REGISTER_TRIES )
				register_account();
			else
				use_guest( "registering failed: " + reply.get_error_string() );
			return;
		}
		uint code = reply.parse_vorne_login();
		if ( code == 0 )
		{
			state = ONLINE_LOGGING_IN;
			login_left = LOGIN_SECONDS;
			complete_vorne_login();
			update_status();
		}
		// A service that does not know the kept account (its data was reset) gets a new one.
		else if ( code == REPLY_WRONG_LOGIN && !registered_now )
			register_account();
		else
			use_guest( "the login failed: " + reply.get_error_string() );
	}

	void use_guest( const string &in why )
	{
		print( "game: online: " + why + ", logging in as " + GUEST + "\n" );
		account = GUEST;
		state = ONLINE_LOGGING_IN;
		guest_login();
		update_status();
	}

	void logged_in()
	{
		state = ONLINE_READY;
		print( "game: online: logged in as " + account + ", player " + get_user_uid() + "\n" );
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
		note.draw( scene, ONLINE_NOTE_TEXT, 1, half_width - 924 * s, -half_height + 24 * s, s, s, 0 );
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

	// Levels and replays handed over by a "ravelwick://" URL arrive here; the engine downloads them. A replay
	// goes into the level's scene as soon as it arrives, in place of the run's own recording; its level may
	// have to be downloaded after it.
	void poll_level_requests()
	{
		check_level_requests();
		bool is_replay = get_level_request_is_replay();
		bool replay_arrived = is_replay && !replay_seen;
		replay_seen = is_replay;
		uint status = get_level_request_status();
		string name = get_level_request_name();
		if ( replay_arrived )
		{
			int type = get_level_request_type();
			print( "game: online: a replay of " + name + " arrived\n" );
			if ( status == 2 && ( type == 0 || type == 1 ) )
				watch_replay( name, type == 1 );
			else if ( status == 0 && type == 1 )
			{
				show_note( "Downloading the level " + name + " of the replay" );
				hold_for_replay_level();
			}
			else
			{
				print( "game: online: the level " + name + " of the replay is not here\n" );
				show_note( "The replay's level " + name + " is not here" );
				replay_unplayable( "The replay's level " + name + " is not here" );
			}
			return;
		}
		if ( status == 0 )
			return;
		if ( is_replay )
		{
			print( "game: online: downloaded level " + name + " of the replay\n" );
			watch_replay( name, true );
			return;
		}
		print( "game: online: downloaded level " + name + "\n" );
		show_note( "Downloaded level " + name );
		play_level( name, true );
	}

	// Uploads the level being played (a copy saved in user/level_src/ first) and says under which id and
	// page the service keeps it. A downloaded level is on the service already.
	void share_level( const string &in name, bool downloaded )
	{
		if ( downloaded )
		{
			int dash = name.findLast( "-" );
			if ( dash > 0 )
			{
				shared( name.substr( 0, dash ), name.substr( dash + 1 ) );
				return;
			}
		}
		if ( state == ONLINE_LOOKING || state == ONLINE_OFFLINE )
		{
			show_note( "Sharing needs the online service" );
			return;
		}
		if ( !save_level_copy( name ) )
		{
			show_note( "Only the game's own level can be shared" );
			return;
		}
		array<string> before = downloaded_levels();
		print( "game: online: sharing " + name + "\n" );
		if ( upload_level( name, name, 1, false ) != 0 )
		{
			print( "game: online: sharing " + name + " failed\n" );
			show_note( "Sharing " + name + " failed (the game's log says why)" );
			return;
		}
		array<string> after = downloaded_levels();
		for ( uint i = 0; i < after.length(); i++ )
		{
			string entry = after[i];
			if ( before.find( entry ) >= 0 || entry.length() <= name.length() + 1 ||
				entry.substr( 0, name.length() + 1 ) != name + "-" )
				continue;
			shared( name, entry.substr( name.length() + 1 ) );
			return;
		}
		show_note( "Shared " + name );
	}

	void shared( const string &in name, const string &in id )
	{
		print( "game: online: shared " + name + " as level " + id + "\n" );
		show_note( "Shared " + name + " as level " + id + ", page " + id + "/" + name + "/ on the service\n" +
			"Play it: ravelwick://installPlay/" + id + "/" + name );
	}

	array<string> downloaded_levels()
	{
		array<string> names;
		uint count = get_level_list_download();
		for ( uint i = 0; i < count; i++ )
			names.insertLast( get_file_at_index( i ) );
		return names;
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
		else if ( state == ONLINE_REGISTERING )
			status.text = "Making an account for " + account + "...";
		else if ( state == ONLINE_READY )
			status.text = "Logged in as " + account + ", player " + get_user_uid();
		else
			status.text = "Logging in as " + account + "...";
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
