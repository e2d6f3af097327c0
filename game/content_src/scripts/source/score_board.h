#pragma once
#include "dummy.h"

const uint SCORE_ROWS = 5;

// "12.34 s" from milliseconds.
string run_time_text( uint ms )
{
	uint hundredths = ( ms % 1000 ) / 10;
	return "" + ( ms / 1000 ) + "." + ( hundredths < 10 ? "0" : "" ) + hundredths + " s";
}

// The fastest runs of one level as the service lists them, kept as lines of text for the online panel.
class ScoreBoard
{
	qo_http_request_ptr( request );
	string level;
	array<string> rows;
	string summary;
	// The last reply was a score list reply, whatever it said: the service is there. Another program on its
	// address answers too, but not with this.
	bool answered;

	ScoreBoard()
	{
		summary = "";
		answered = false;
	}

	// `user` 0 asks without the player's own rank.
	void fetch( const string &in level_name, uint user )
	{
		level = level_name;
		rows.resize( 0 );
		summary = "Asking the service...";
		@request = qo_http_request( "get_scores" );
		request.add_var( "level", level_name );
		request.add_var( "user", "" + user );
		request.submit();
	}

	// True on the frame the reply was read.
	bool poll()
	{
		if ( request is NULL || request.get_state() == 0 )
			return false;
		string reply = request.get_result_string();
		answered = reply.length() >= 6 && reply.substr( 0, 6 ) == "VX_GSC";
		// A request for no level only tells whether the service is there.
		if ( level.length() > 0 )
			read( request );
		@request = NULL;
		return true;
	}

	void read( qo_http_request ref reply )
	{
		rows.resize( 0 );
		if ( reply.parse_score_list() == 0 )
		{
			summary = reply.get_error_string();
			if ( summary.length() == 0 )
				summary = "The score list could not be read.";
			return;
		}
		uint count = reply.get_score_count_speed();
		for ( uint i = 0; i < count && i < SCORE_ROWS; i++ )
		{
			http_score row = reply.get_score_at_speed( i );
			rows.insertLast( "" + row.rank + ". " + row.user_name + "   " + run_time_text( row.time ) + "   " +
				row.score1 + ( row.score1 == 1 ? " coin" : " coins" ) );
		}
		uint rank = reply.get_rank_speed();
		if ( count == 0 )
			summary = "No runs yet";
		else if ( rank > 0 )
			summary = "Your best: #" + rank + " of " + reply.get_score_count_total();
		else
			summary = "" + reply.get_score_count_total() + ( reply.get_score_count_total() == 1 ? " player" : " players" );
	}

	string text()
	{
		string all = "Fastest runs of " + level + "\n";
		for ( uint i = 0; i < rows.length(); i++ )
			all += rows[i] + "\n";
		return all + summary;
	}
};
