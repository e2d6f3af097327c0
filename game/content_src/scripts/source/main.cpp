#include "dummy.h"

// Placeholder until the sample game lands: proves the sources are translated and built.
void initialise()
{
	print( "Ravelwick scripts initialised\n" );
}

void main()
{
}

void draw()
{
}
