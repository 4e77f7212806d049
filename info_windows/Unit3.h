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

    // The window's elements by their names.
    std::unique_ptr<Ui::TAboutBox1> ui;

public slots:
    void SpeedButton1Click();
};

extern TAboutBox1* AboutBox1;
