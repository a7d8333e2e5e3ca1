#pragma once
// What the main window needs to know of the check run when it is asked to close: whether a
// run is in progress, and a way to stop it through its normal abort path (analyzer ended,
// the temporary file removed quietly, the logs closed with their abort lines) before the
// window goes. The run implements it; the window holds a pointer that may be null.

#include <functional>

class RunControl
{
public:
    virtual ~RunControl() = default;

    virtual bool runInProgress() const = 0;

    // Requests the abort, as a second click on START does, and returns at once: the run
    // is inside its own wait further down the stack. whenEnded is called once, after the
    // run has ended and no longer uses any of the window's lists.
    virtual void requestAbort(std::function<void()> whenEnded) = 0;
};
