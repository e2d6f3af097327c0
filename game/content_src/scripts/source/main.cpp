#include "dummy.h"
#include "persisted.h"
#include "controls.h"
#include "world.h"
#include "run.h"
#include "hud.h"
#include "music.h"
#include "online.h"

// Ravelwick: a run through the level "thornfield", from its meadow over slopes, a stone step, a spike
// pit and a muddy stretch to the golden arch at its end. Arrows, A/D, a pad or a mouse click move the
// player, Space or Up jumps (held, it keeps hopping), Escape opens the menu, F11 switches full screen.

World world;
Run run;
Hud hud;
Menu menu;
qo_render_scene_ptr( overlay );
MusicPlayer music;
SoundKeeper sounds;
uint frame = 0;

void build_sprites()
{
	create_sprite_buffer( "ravelwick", 2040, 2040, 0 );
	// Builds the set from the PNG frames only when the saved set lacks sprites (the first start).
	qo_sprite_builder_ptr( builder ) = qo_sprite_builder( "ravelwick" );
	builder.set_path( "ravelwick/player/" );
	builder.add( 24, 64, "idle" );
	builder.add( 24, 64, "run" );
	builder.set_path( "ravelwick/items/" );
	builder.add( 16, 16, "coin" );
	builder.set_path( "ravelwick/sky/" );
	builder.add( 80, 40, "cloud" );
	builder.add( 24, 24, "star" );
	builder.set_path( "ravelwick/critter/" );
	builder.add( 24, 36, "critter" );
	builder.set_path( "ravelwick/props/" );
	builder.add( 48, 160, "tree_1" );
	builder.add( 32, 36, "bush_1" );
	builder.add( 6, 112, "flag_1" );
	builder.add( 6, 112, "flag_2" );
	builder.add( 48, 144, "goal_1" );
	builder.add( 384, 300, "hill_1" );
	builder.set_path( "ravelwick/fx/" );
	builder.add( 4, 4, "spark" );
	builder.add( 7, 4, "leaf" );
	builder.add( 5, 5, "mud" );
	builder.set_path( "ravelwick/" );
	builder.add_tile( 1 );
	builder.add_tile( 2 );
	builder.add_filth();
	builder.build();

	qo_font_builder_ptr( fonts ) = qo_font_builder();
	fonts.add_font( "DejaVuSans.ttf", "sans", 24 );
	fonts.add_font( "DejaVuSans.ttf", "sans", 36 );
	fonts.add_font( "DejaVuSans-Bold.ttf", "title", 64 );
	fonts.build_font();
	// The engine lays the built sets out in texture space once initialise() returns.
}

void start_audio()
{
	load_sound( "sfx/", "coin" );
	load_sound( "sfx/", "jump" );
	load_sound( "sfx/", "select" );
	load_sound( "sfx/", "checkpoint" );
	load_sound( "sfx/", "squash" );
	load_sound( "sfx/", "hurt" );
	load_sound( "sfx/", "finish" );
	for ( uint i = 0; i < 12; i++ )
		load_sound( "sfx/", "sfx_sparks_" + i );
	music.load();
	apply_volumes();
	music.start( world.effects.audio );
}

void apply_volumes()
{
	set_volume_music( config_persist.music_volume );
	set_volume_sfx( config_persist.sound_volume );
}

void initialise()
{
	load_saved_state();
	stats_persist.runs++;
	set_fullscreen( config_persist.full_screen );
	set_background_colour( 0xFF203040 );
	build_sprites();

	world.create();
	run.begin();
	@overlay = qo_render_scene( OVERLAY_LAYERS, 2 );
	add_scene_to_renderer( overlay );
	hud.create( overlay );
	menu.create( overlay );
	online.create( overlay );
	online.level_started( world.level, world.level_name );
	start_audio();
	set_input_game();
	print( "game: run " + stats_persist.runs + ", music " + menu.percent( config_persist.music_volume ) +
		", sounds " + menu.percent( config_persist.sound_volume ) + "\n" );
}

void play_sfx( string name )
{
	sounds.play( name );
}

void toggle_full_screen()
{
	config_persist.full_screen = !get_fullscreen();
	set_fullscreen( config_persist.full_screen );
	save_state();
	print( config_persist.full_screen ? "game: full screen on\n" : "game: full screen off\n" );
	menu.update_labels();
}

// The mouse in scene units, from the centre of the view.
float mouse_scene_x()
{
	float w = get_screen_width();
	return w > 0 ? ( get_mouse_x() - w * 0.5f ) * scene_width / w : 0;
}

float mouse_scene_y()
{
	float h = get_screen_height();
	return h > 0 ? ( get_mouse_y() - h * 0.5f ) * scene_height / h : 0;
}

float mouse_world_x()
{
	return mouse_scene_x() / view_scale + world.camera_x;
}

void open_menu()
{
	menu.open = true;
	menu.selected = MENU_RESUME;
	menu.update_labels();
	print( "game: menu, player at " + int( world.hero.x ) + "\n" );
}

void close_menu()
{
	menu.open = false;
	print( "game: menu closed\n" );
}

void play_step( float dt )
{
	if ( menu_pressed() )
	{
		open_menu();
		return;
	}
	if ( run.state == RUN_FINISHED && accept_pressed() )
	{
		run.restart();
		return;
	}
	if ( mouse_check_pressed( 1 ) && run.state == RUN_PLAYING )
	{
		walk_target_x = mouse_world_x();
		walk_target_set = true;
		print( "game: walk to " + int( walk_target_x ) + "\n" );
	}
	run.frame( dt );
}

void update_banner()
{
	// The menu's glass would only blur it.
	if ( menu.open )
		hud.set_banner( "" );
	else if ( run.state == RUN_FINISHED && run.has_replay )
		hud.set_banner( "Level complete: " + formatFloat( run.finished_time_ms / 1000.0, "", 0, 1 ) +
			" s\nEnter: play again" );
	else if ( run.fetching )
		hud.set_banner( "Fetching the level of " + run.watched_player + "'s run" );
	else if ( run.watching_other && run.state == RUN_WATCHING )
		hud.set_banner( "Watching " + run.watched_player + "'s run" );
	else if ( run.watching_other )
		hud.set_banner( run.watched_player + "'s run: " + formatFloat( run.time_ms() / 1000.0, "", 0, 1 ) + " s" );
	else if ( run.state == RUN_WATCHING )
		hud.set_banner( "Watching the last run" );
	else
		hud.set_banner( "" );
}

void change_volume( int direction )
{
	if ( menu.selected == MENU_MUSIC )
		config_persist.music_volume = clamp_unit( config_persist.music_volume + direction * 0.1f );
	else if ( menu.selected == MENU_SOUND )
		config_persist.sound_volume = clamp_unit( config_persist.sound_volume + direction * 0.1f );
	else
		return;
	apply_volumes();
	save_state();
	menu.update_labels();
	play_sfx( "select" );
	print( "game: music " + menu.percent( config_persist.music_volume ) + ", sounds " +
		menu.percent( config_persist.sound_volume ) + "\n" );
}

void choose( uint item )
{
	play_sfx( "select" );
	if ( item == MENU_RESUME )
		close_menu();
	else if ( item == MENU_MUSIC || item == MENU_SOUND )
		change_volume( 1 );
	else if ( item == MENU_SCREEN )
		toggle_full_screen();
	else if ( item == MENU_WATCH )
	{
		menu.open = false;
		if ( !run.watch() )
			hud.say( "No finished run to watch yet" );
	}
	else if ( item == MENU_SHARE )
	{
		menu.open = false;
		online.share_level( world.level_name, world.downloaded );
	}
	else if ( item == MENU_QUIT )
	{
		// A run under way is kept where the player stands now, not only at its last coin.
		if ( run.state == RUN_PLAYING )
			run.keep_progress();
		save_state();
		print( "game: quit\n" );
		exit_game();
	}
}

void select_item( uint item )
{
	menu.selected = item;
	play_sfx( "select" );
	print( "game: menu item " + item + "\n" );
}

void menu_step()
{
	if ( menu_pressed() )
	{
		close_menu();
		return;
	}
	if ( menu_up_pressed() )
		select_item( ( menu.selected + MENU_ITEMS - 1 ) % MENU_ITEMS );
	if ( menu_down_pressed() )
		select_item( ( menu.selected + 1 ) % MENU_ITEMS );
	if ( menu_left_pressed() )
		change_volume( -1 );
	if ( menu_right_pressed() )
		change_volume( 1 );
	int scroll = mouse_scroll();
	if ( scroll != 0 )
		change_volume( scroll > 0 ? 1 : -1 );

	uint hovered = menu.item_at( mouse_scene_x(), mouse_scene_y() );
	if ( mouse_check_pressed( 1 ) && hovered < MENU_ITEMS )
	{
		menu.selected = hovered;
		choose( hovered );
		return;
	}
	if ( accept_pressed() )
		choose( menu.selected );
}

void main()
{
	update_input();
	float dt = get_time_delta();
	sounds.step( dt );
	if ( dt > 0.05f )
		dt = 0.05f;
	frame++;
	if ( frame == 1 )
		print( "game: first frame\n" );
	if ( frame == 60 )
		print( "game: running, view " + get_screen_width() + " x " + get_screen_height() + "\n" );
	if ( keyboard_check_pressed( KEY_F11 ) )
		toggle_full_screen();
	if ( menu.open )
		menu_step();
	else
		play_step( dt );
	online.step( dt );
	stats_persist.seconds_played += dt;
	update_banner();
	hud.update( run.coins, stats_persist.coins_total, run.time_ms(), dt );
	update_input_end();
}

void draw()
{
	world.draw( get_time_delta(), run.checkpoint_reached );
	hud.draw();
	online.draw();
	if ( menu.open )
	{
		menu.draw();
		online.menu_draw();
	}
}

// Plays a level from the game's levels, or one downloaded from the service.
void play_level( const string &in name, bool downloaded )
{
	print( "game: play level " + name + ( downloaded ? " (downloaded)\n" : "\n" ) );
	menu.open = false;
	run.play_level( name, downloaded );
	online.level_started( world.level, world.level_name );
}

// Saves the game's own level again, through its builder, into user/level_src/, where uploads are read
// from; the run under way goes on where it stands. False for a level that the game cannot build.
bool save_level_copy( const string &in name )
{
	if ( name != LEVEL_NAME || world.downloaded )
		return false;
	bool playing = run.state == RUN_PLAYING;
	if ( playing )
		run.keep_progress();
	// A copy left from an earlier share would be built over.
	delete_level_user( name );
	world.level.load_level_user( name );
	// Tiles are laid only into segments that are streamed in.
	world.level.update();
	build_and_save( world.level );
	world.load( name, false );
	if ( playing )
		run.begin();
	return true;
}

// Plays a replay that the service sent, which the engine has put into the level's scene.
void watch_replay( const string &in level, bool downloaded )
{
	menu.open = false;
	run.watch_other( world.level.replay_get_user_name(), level, downloaded );
}

// A replay arrived whose level is still being downloaded.
void hold_for_replay_level()
{
	run.hold_for( world.level.replay_get_user_name() );
}

// A replay arrived whose level cannot be played here; it took the place of the run's own recording.
void replay_unplayable( const string &in text )
{
	hud.say( text );
	run.recording_lost();
}
