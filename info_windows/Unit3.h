#pragma once
// About window: what the program is for.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TAboutBox1;
}

class TAboutBox1 : public TForm {
    Q_OBJECT
public:
    explicit TAboutBox1(QWidget* parent = nullptr);
    ~TAboutBox1() override;

    // Shows frame n (1 or 2) of the window's two-picture animation.
    void ShowFrame(int n);

public slots:
    void SpeedButton1Click();

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TAboutBox1> ui;
};

extern TAboutBox1* AboutBox1;
