#pragma once
#include "dummy.h"

// Base of everything that moves; p->x style access is fine in comments too.
class Actor
{
public:
	persist float x;
	int NULL_HITS;

	Actor()
	{
		x = 0;
		NULL_HITS = 0;
	}

	void move( float dx )
	{
		x += dx;
	}
};
