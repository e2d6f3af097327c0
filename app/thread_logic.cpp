#include "app/thread_logic.h"

#include "app/ravelwick.h"

qoThreadLogic::~qoThreadLogic()
{
    Stop();
}

void qoThreadLogic::Run()
{
    while (running())
    {
        bool finished = handshake_.RunLogicFrame(
            RunningFlag(), [this] { app_->LogicUpdate(); }, [this] { app_->LogicDraw(); });
        if (!finished)
            break;
    }
}

void qoThreadLogic::Stop()
{
    if (!running())
    {
        Join();
        return;
    }
    set_running(false);
    handshake_.WakeForStop();
    Join();
}
