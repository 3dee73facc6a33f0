#ifndef LOOMFIX_SHELL_PHONECOMMUNICATION_H
#define LOOMFIX_SHELL_PHONECOMMUNICATION_H

#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

template <typename T>
class ProcessObject;

// The controller between the user interface and the backup catalogue: the
// catalogue's folders and callbacks, the report log, device events and the
// quit-time disconnection. Made and released on the user-interface thread.
class PhoneCommunication : public QObject {
    Q_OBJECT
public:
    // The controller, made on the first call. Once released it is never made
    // again: late callers get null.
    static PhoneCommunication *Instance();
    static void Release();

    // Meta types, signal wiring, the catalogue's folders and callbacks, the
    // first backup list and the page assets in the data folder.
    void Init();
    // Sets the catalogue's exiting flag and disconnects the report signal:
    // no report reaches the user interface afterwards.
    void UnInit();

    // A device attached (1) or detached (2); runs on the device library's
    // event thread.
    void addormovePhone(int type, std::string udid);
    void get_backup_list();

signals:
    void add_or_remove_phone(int type, std::string uuid);
    void despatch_callback_signal(int operation, int type, double progress, std::string msg, std::string key);

public slots:
    // Every worker report enters here, on the reporting thread.
    void despatch_callback(int operation, int type, double progress, std::string msg, std::string key);
    void backup_callback(uint32_t receivedBytes, uint32_t totalBytes);
    void add_or_remove_phone_impl(int type, std::string uuid);
    void despatch_callback_signal_impl(int operation, int type, double progress, std::string msg,
                                       std::string key);

private:
    friend class ProcessObject<PhoneCommunication>;
    PhoneCommunication() = default;
};

// Texts of the device layer and the catalogue travel in queued signals.
Q_DECLARE_METATYPE(std::string)

// Copies the folder tree from into to (made when missing, one level); an
// existing file is replaced. Stops with false at the first folder it cannot
// make or file it cannot copy.
bool copyFolderTree(const QString &from, const QString &to);

#endif
