
/*
 * The exact text the translator must produce from the matching source file. The golden test
 * compares it byte for byte, then compiles it and runs it in AngelScript. Its odd spacing and
 * names are the translator's real output, so any edit here must match what the translator writes.
 */
#include "actor.cpp"

funcdef int  binop ( int, int );

int add( int a, int b )
{
    return a + b;
}

class Point
{

    int px;
    int py;
};

class Player : Actor
{

            int health;
            array<int> scores;
    int ity;
    int dSlots;
    Actor@ partner ;
    Point origin ;

    Player()
    {
        health = 100;
        ity = 1;
        dSlots = 4;
    }

    void follow( Actor@ other  )
    {
        @partner = other;
    }
};

int combine( binop @ op, int a, int b )
{
    return op( a, b );
}

string describe( Player @ p )
{
    // p.health is saved between runs
    return "hp:    " + p.health;
}

string lastLine;

int run()
{
    // The double blanks are where qo_new was deleted from the source.
    Player@ p  =  Player();
    //_addref( p ); //_release( p ); the rest of this line is gone
    Player@ q  =  Player();
    p.follow( q );
    p.move( 2.5f );
    p.origin.px = 3;
    if ( p.partner is null )
        return -1;
    p.scores.insertLast( 7 );
    lastLine = describe( p ) + "\n";
    return combine( add, p.health, p.origin.px ) + p.dSlots + p.ity + p.null_HITS;
}
