// An integer spin edit: the value is the integer in its text, text that does not read as one gives the
// minimum, and values set by the program, stepped or left behind are brought within the range.
#pragma once

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The integer now in the text (not yet brought within the range while the user types).
    int Value() const;
    // Brought within the range.
    void SetValue(int value);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};
