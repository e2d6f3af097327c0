/*
 * Input to the golden test, written in the C++-like script forms the translator rewrites: pointer
 * funcdefs, the _ptr, _obj and _toRef macros, ref parameters, persist members, qo_new, -> and
 * NULL. After translation, run() returns 108.
 */
#include "dummy.h"
#include "actor.cpp"

funcdef int ( *binop )( int, int );

int add( int a, int b )
{
	return a + b;
}

class Point
{
public:
	int px;
	int py;
};

class Player : Actor
{
public:
	persist int health;
	persist array<int> scores;
	int publicity;
	int allocatedSlots;
	Actor_ptr( partner );
	Point_obj( origin );

	Player()
	{
		health = 100;
		publicity = 1;
		allocatedSlots = 4;
	}

	void follow( Actor_toRef( other ) )
	{
		@partner = other;
	}
};

int combine( binop ref op, int a, int b )
{
	return op( a, b );
}

string describe( Player ref p )
{
	// p->health is saved between runs
	return "hp:	" + p->health;
}

string lastLine;

int run()
{
	Player_ptr( p ) = qo_new Player();
	// Translation turns qo_addref into //_addref, so the rest of this line, including the free
	// words, ends up inside a comment.
	qo_addref( p ); qo_release( p ); the rest of this line is gone
	Player_ptr( q ) = qo_new Player();
	p->follow( q );
	p->move( 2.5f );
	p->origin.px = 3;
	if ( p->partner is NULL )
		return -1;
	p->scores.insertLast( 7 );
	lastLine = describe( p ) + "\n";
	return combine( add, p->health, p->origin.px ) + p->allocatedSlots + p->publicity + p->NULL_HITS;
}
