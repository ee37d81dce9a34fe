#pragma once
// What a collection shared with other desks adds to the main window: pictures and categories that
// other desks add, rename or remove show within a moment, the current record staying current while
// it exists; a connection to the server that is lost is said once, and the window carries on from the
// same record when the server is back.
#include <QObject>

class QTimer;
class QWidget;
class CategoriesPart;
class PictureListPart;
class Session;
struct Services;
namespace db {
class ChangeWatch;
}

class SharedCollectionPart : public QObject {
    Q_OBJECT
  public:
    SharedCollectionPart(QWidget& window, Session& session, Services& services, PictureListPart& list,
                         CategoriesPart& categories);

    // Follows the session's store; nothing for a store no other desk shares.
    void follow();

    static QString connectionLostText();

  private:
    void reloadPictures();
    void reloadCategories();

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureListPart& list_;
    CategoriesPart& categories_;
    // Changes come in bursts: the lists are read again once a burst is over.
    QTimer* pictures_;
    QTimer* categoriesTimer_;
    bool lostSaid_ = false;
};
