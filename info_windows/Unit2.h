#pragma once
// About window: the program's name, version and author.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TAboutBox;
}

class TAboutBox : public TForm {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Shows frame n (1 or 2) of the window's two-picture animation.
    void ShowFrame(int n);

public slots:
    void SpeedButton1Click();

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TAboutBox> ui;
};

extern TAboutBox* AboutBox;
