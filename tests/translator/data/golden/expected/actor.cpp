


// Base of everything that moves; p.x style access is fine in comments too.
class Actor
{

            float x;
    int null_HITS;

    Actor()
    {
        x = 0;
        null_HITS = 0;
    }

    void move( float dx )
    {
        x += dx;
    }
};
