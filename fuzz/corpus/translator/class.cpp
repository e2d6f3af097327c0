/*
 * A script class with persisted and array members, a pointer check and a funcdef.
 */
#include "actor.h"
class player : entity_base {
    persist int coins = 0;
    array<string> names;
    void step() { if (x_ptr(self) != NULL) self->move(); }
};
funcdef void callback(int);
