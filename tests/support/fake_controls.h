// The dialog's controls as plain values, for tests of the path model without a window.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "dialog/path_controls.h"

class FakeControls : public TPathControls {
public:
    int Height = 500;
    int MinHeight = 0;
    std::string Speed = "Moderate";
    bool Generate = false;
    bool Save = false;
    int Repaints = 0;
    std::function<void()> OnRepaint;  // e.g. restore the plan image and run PathBoxPaint

    int HeightValue() const override { return Height; }
    int MinHeightValue() const override { return MinHeight; }
    void SetHeightValue(int value) override { Height = std::clamp(value, 0, 9999); }
    void SetMinHeightValue(int value) override { MinHeight = std::clamp(value, 0, 9999); }
    std::string SpeedText() const override { return Speed; }
    void SetSpeedText(const std::string& text) override { Speed = text; }
    bool GenerateEnabled() const override { return Generate; }
    void SetGenerateEnabled(bool enabled) override { Generate = enabled; }
    bool SaveEnabled() const override { return Save; }
    void SetSaveEnabled(bool enabled) override { Save = enabled; }
    void RepaintDialog() override
    {
        ++Repaints;
        if (OnRepaint) OnRepaint();
    }
};
