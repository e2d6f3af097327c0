#pragma once
#include "dummy.h"

// The theme is eight half-second bars, each its own stream. A stream started outside a level is
// never topped up again, so it plays only its first few chunks: each bar fits in them, and the next
// bar is started when the previous one is over.
const uint BAR_COUNT = 8;
const float BAR_SECONDS = 0.5f;

class MusicPlayer
{
	qo_sound_ptr( playing );
	uint bar;
	float clock;

	void load()
	{
		for ( uint i = 0; i < BAR_COUNT; i++ )
			load_stream( "music/", bar_name( i ), 0 );
		bar = 0;
		clock = 0;
	}

	string bar_name( uint i )
	{
		return "bar0" + i;
	}

	void start()
	{
		// Music flag 1: the music volume applies.
		@playing = play_stream_global( bar_name( bar ), 1, false, 1.0f );
	}

	void step( float dt )
	{
		clock += dt;
		if ( clock < BAR_SECONDS )
			return;
		clock -= BAR_SECONDS;
		if ( clock > BAR_SECONDS )
			clock = 0;
		bar = ( bar + 1 ) % BAR_COUNT;
		start();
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
