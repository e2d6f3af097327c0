#pragma once

// The application the shell drives: one frame per main-loop pass.
class qoApp
{
public:
    virtual ~qoApp() = default;
    // Runs one frame with the time step in seconds; false ends the main loop.
    virtual bool Frame(float timeStep) = 0;
    virtual void Initialise() = 0;
};
