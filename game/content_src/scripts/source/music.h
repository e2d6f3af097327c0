#pragma once
#include "dummy.h"

// The theme loops as one stream in the level's audio scene: the scene's update each frame tops the
// stream up, which a stream started outside any scene never gets.
class MusicPlayer
{
	qo_sound_ptr( playing );

	void load()
	{
		load_stream( "music/", "theme", 0 );
	}

	void start( qo_audio_scene ref audio )
	{
		// Music flag 1: the music volume applies; streams play at full gain wherever they are.
		@playing = audio.play_stream( "theme", 1, 0, 0, true, 1.0f );
	}
};

// Short sounds started outside a level stop as soon as their last handle goes, so each is kept until it
// has had time to play out.
class SoundKeeper
{
	array<qo_sound@> sounds;
	array<float> ages;

	void play( string name )
	{
		qo_sound_ptr( sound ) = play_sound_global( name, false, 1.0f );
		if ( sound is NULL )
			return;
		sounds.insertLast( sound );
		ages.insertLast( 0 );
	}

	void step( float dt )
	{
		for ( int i = int( sounds.length() ) - 1; i >= 0; i-- )
		{
			ages[i] += dt;
			if ( ages[i] > 1.5f )
			{
				sounds.removeAt( i );
				ages.removeAt( i );
			}
		}
	}
};
