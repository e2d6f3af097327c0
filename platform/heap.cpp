#include "platform/heap.h"

#include <malloc.h>

namespace platform
{
void ReturnFreeHeapPages()
{
    ::malloc_trim(0);
}
} // namespace platform
