// The windows that the program entry creates beside the main window and that live until the end: the
// letter manager, the progress window, the letter editor and the paragraph picker. Their contents come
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

// Its caption is set by the editor each time it is loaded.
class TForm_Richedit : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Richedit(QWidget* parent = nullptr);
};

class TForm_rech_parag : public QWidget {
    Q_OBJECT
public:
    explicit TForm_rech_parag(QWidget* parent = nullptr);
};

// The four windows, created in the program entry's order; hidden until a part of the program shows one.
struct LongLivedWindows {
    LongLivedWindows();
    std::unique_ptr<TForm_ges_cour> Form_ges_cour;
    std::unique_ptr<TForm_enc> Form_enc;
    std::unique_ptr<TForm_Richedit> Form_Richedit;
    std::unique_ptr<TForm_rech_parag> Form_rech_parag;
};

}  // namespace missiva
