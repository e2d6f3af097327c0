#include "app/thread_logic.h"

#include "app/ravelwick.h"
#include "script/script_host.h"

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
    // The script library keeps per-thread state for every thread that ran scripts.
    ScriptHost::ThreadCleanup();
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
