// What the path model reads from and changes in the dialog's controls.
#pragma once

#include <string>

class TPathControls {
public:
    virtual ~TPathControls() = default;

    // Spin edits: the integer in the text (0 when it does not read as one); setting brings the value
    // within 0..9999.
    virtual int HeightValue() const = 0;
    virtual int MinHeightValue() const = 0;
    virtual void SetHeightValue(int value) = 0;
    virtual void SetMinHeightValue(int value) = 0;

    // The Speed box's current text, typed or chosen.
    virtual std::string SpeedText() const = 0;
    virtual void SetSpeedText(const std::string& text) = 0;

    virtual bool GenerateEnabled() const = 0;
    virtual void SetGenerateEnabled(bool enabled) = 0;
    virtual bool SaveEnabled() const = 0;
    virtual void SetSaveEnabled(bool enabled) = 0;

    // Invalidates the whole dialog and repaints it at once: the plan view shows the bare height map
    // with the overlay of the points in use (PathBoxPaint); curves drawn earlier are gone.
    virtual void RepaintDialog() = 0;
};
