// The windows that the program entry creates beside the main window and that live until the end: the
// letter manager and the progress window. Their contents come
// with the parts of the program they serve; here they are the windows with their captions.
#pragma once

#include <QWidget>
#include <memory>

namespace missiva {

class TForm_ges_cour : public QWidget {
    Q_OBJECT
public:
    explicit TForm_ges_cour(QWidget* parent = nullptr);
};

class TForm_enc : public QWidget {
    Q_OBJECT
public:
    explicit TForm_enc(QWidget* parent = nullptr);
};

// Two of the windows, created in the program entry's order; hidden until a part of the program shows one.
// The letter editor and the paragraph picker belong to letters/ and are created beside them.
struct LongLivedWindows {
    LongLivedWindows();
    std::unique_ptr<TForm_ges_cour> Form_ges_cour;
    std::unique_ptr<TForm_enc> Form_enc;
};

}  // namespace missiva
