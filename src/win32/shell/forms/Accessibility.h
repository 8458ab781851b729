#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IAccPropServices;

namespace tikora::forms {

class DescriptionServer;
struct ReleaseServer {
    void operator()(DescriptionServer* server) const;
};

// What screen readers are told of a window's controls beyond what Windows finds by itself, as
// annotations of Active Accessibility (IAccPropServices, in every Windows from XP), which UI
// Automation reads too: a name, a live region, a description worked out each time it is read.
// Where the service cannot be had, nothing is annotated and each control keeps what Windows
// gives it. Every annotation is taken back when this goes, so that none outlives what it reads.
class AccessibleProperties {
public:
    AccessibleProperties();
    AccessibleProperties(const AccessibleProperties&) = delete;
    AccessibleProperties& operator=(const AccessibleProperties&) = delete;
    ~AccessibleProperties();

    void setName(HWND control, const std::wstring& name);
    // Screen readers say the control's name when told that it changed (LiveRegion), after what
    // they are saying.
    void setPoliteLiveRegion(HWND control);
    // The control's description, which NVDA reads with its name, and its help text, which
    // Narrator reads as the control's further information: `source`'s text, asked for each time
    // either is read, so it is never out of date and needs no events of its own.
    void describeWith(HWND control, std::function<std::wstring()> source);

private:
    IAccPropServices* service_ = nullptr;
    std::vector<HWND> annotated_;
    std::vector<std::unique_ptr<DescriptionServer, ReleaseServer>> servers_;
};

// A live region of a window: an unseen text over part of it that holds what was said last, each
// new text told to screen readers as a change of the region, which Narrator and NVDA answer by
// reading out its name.
class LiveRegion {
public:
    LiveRegion(HWND parent, HINSTANCE instance, AccessibleProperties& properties);
    LiveRegion(const LiveRegion&) = delete;
    LiveRegion& operator=(const LiveRegion&) = delete;

    void say(const std::wstring& text);
    // Where it lies in the parent's client area.
    void place(const RECT& rect);

private:
    HWND hwnd_ = nullptr;
};

// Makes a STATIC child one that is there for screen readers only: it keeps its text and draws
// nothing, its parent drawing what is under it, and the mouse goes through it. Given
// `quietText`, which must outlive it, it answers with that text and is never sent a new one:
// a new text would tell screen readers of a new name each time.
void makeUnseen(HWND control, const std::wstring* quietText = nullptr);

// Whether a window of this program is in front: what is said then neither goes unheard in a
// change of windows nor talks over another program.
bool programIsInFront();

} // namespace tikora::forms
