#pragma once
// A command's failure in the words the user reads; the handler that reports it adds its own prefix
// ("Error#5: " in the side panel).
#include <QString>
#include <stdexcept>

class CommandError : public std::runtime_error {
  public:
    explicit CommandError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& description() const { return description_; }

  private:
    QString description_;
};
