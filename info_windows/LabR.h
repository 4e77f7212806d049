#pragma once
// "Лаболаторні роботи": wood background, a browser and a close button. Never shown.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TForm4;
}

class TForm4 : public TForm {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

public slots:
    void SpeedButton1Click();

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TForm4> ui;
};

extern TForm4* Form4;
