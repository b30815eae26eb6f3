#pragma once

// A private and a protected field without F, and a method with it, beside names that keep the rule.
class TNames {
public:
    int FLastFrame() const { return FCount; }
    int Count() const { return FCount; }

protected:
    int Step = 1;
    int FKept = 0;

private:
    int FCount = 0;
    int Total = 0;
};

// A record: its public fields keep plain names.
struct TSpan {
    int Width = 0;
    int Depth = 0;
};
