/*
 * Turns an errno value into a short Ukrainian phrase through a single switch, with no state and no
 * reading of errno itself. Codes that mean the same to a user share a phrase, and a code not
 * listed gets a general one. Many of the constants exist only on Linux, which ties the code to
 * that platform.
 */
#include "ErrnoText.h"

#include <cerrno>

namespace platform {

// The caller passes a saved errno, taken before another call could overwrite it. The number itself
// is not in the text, so a caller that needs it must keep it.
QString ErrnoText(int err)
{
    switch (err) {
    // Zero means no error in errno terms, so a failure that left no code reads as an unknown cause
    // and not as success.
    case 0: return QStringLiteral("невідома причина");
    // Kept apart from EACCES below, although ErrorCodeFor in Files.cpp folds the two into one
    // code.
    case EPERM: return QStringLiteral("дію заборонено");
    // Says "object" because the missing thing may be a folder as well as a file. ReadRegularFile
    // also returns this code for an empty path or one with a zero byte.
    case ENOENT: return QStringLiteral("об’єкт не знайдено");
    case ESRCH: return QStringLiteral("процесу немає");
    case EINTR: return QStringLiteral("дію перервано");
    case EIO: return QStringLiteral("помилка читання або запису на диску");
    case ENXIO: return QStringLiteral("пристрою немає або він не готовий");
    case E2BIG: return QStringLiteral("задовгий список аргументів");
    case ENOEXEC: return QStringLiteral("файл не є програмою, яку можна запустити");
    case EBADF: return QStringLiteral("файл закрито або відкрито не для цієї дії");
    case ECHILD: return QStringLiteral("дочірнього процесу немає");
    // EWOULDBLOCK has the same value on Linux, so a label for it would be a duplicate case and
    // would not compile.
    case EAGAIN: return QStringLiteral("ресурс тимчасово недоступний, спробуйте ще раз");
    case ENOMEM: return QStringLiteral("бракує пам’яті");
    case EACCES: return QStringLiteral("немає доступу");
    case EFAULT: return QStringLiteral("неправильна адреса в пам’яті");
    case ENOTBLK: return QStringLiteral("потрібен блоковий пристрій");
    case EBUSY: return QStringLiteral("об’єкт зайнятий");
    case EEXIST: return QStringLiteral("об’єкт з таким ім’ям уже існує");
    // Comes from a rename or hard link across file systems; two mounts count as different even on
    // one physical disk.
    case EXDEV: return QStringLiteral("об’єкт лежить на іншому диску");
    case ENODEV: return QStringLiteral("такого пристрою немає");
    case ENOTDIR: return QStringLiteral("шлях не веде до папки");
    case EISDIR: return QStringLiteral("це папка");
    // ReadRegularFile returns this code too, when the path leads to something other than a regular
    // file.
    case EINVAL: return QStringLiteral("неприпустиме ім’я або значення");
    // ENFILE is the limit of the whole system and EMFILE that of this process, hence two phrases:
    // closing files here cures only the second.
    case ENFILE: return QStringLiteral("у системі відкрито забагато файлів");
    case EMFILE: return QStringLiteral("програма відкрила забагато файлів");
    case ENOTTY: return QStringLiteral("це не термінал");
    case ETXTBSY: return QStringLiteral("файл зайнятий програмою, що виконується");
    // From ReadRegularFile this means larger than the maxBytes its caller allowed, not a limit of
    // the file system.
    case EFBIG: return QStringLiteral("файл завеликий");
    case ENOSPC: return QStringLiteral("на диску немає місця");
    case ESPIPE: return QStringLiteral("у каналі не можна переходити до місця");
    case EROFS: return QStringLiteral("файлова система лише для читання");
    case EMLINK: return QStringLiteral("забагато посилань на об’єкт");
    case EPIPE: return QStringLiteral("канал закрито з іншого боку");
    // Adjacent labels fall through to one return, here and in the groups below, so a new code
    // joins a phrase by adding its label.
    case EDOM:
    case ERANGE: return QStringLiteral("значення поза допустимими межами");
    case EDEADLK: return QStringLiteral("дію зупинено, щоб уникнути взаємного блокування");
    case ENAMETOOLONG: return QStringLiteral("ім’я задовге");
    case ENOLCK: return QStringLiteral("немає вільних блокувань файлів");
    case ENOSYS: return QStringLiteral("система не підтримує цієї дії");
    case ENOTEMPTY: return QStringLiteral("папка не порожня");
    // ReadRegularFile with rfNoFollow gives this code for a single link as well, where there is no
    // actual loop.
    case ELOOP: return QStringLiteral("символьні посилання утворюють петлю");
    case ENOMSG:
    case ENODATA: return QStringLiteral("даних немає");
    case ENOSTR:
    case ETIME:
    case ENOSR: return QStringLiteral("потік даних недоступний");
    case ENOLINK:
    case ENONET: return QStringLiteral("зв’язок із віддаленим комп’ютером утрачено");
    case EPROTO:
    case EBADMSG: return QStringLiteral("дані пошкоджені");
    case EOVERFLOW: return QStringLiteral("значення завелике для цієї дії");
    case EILSEQ: return QStringLiteral("ім’я містить неприпустимі знаки");
    case EUSERS: return QStringLiteral("забагато користувачів");
    case ENOTSOCK: return QStringLiteral("це не сокет");
    case EDESTADDRREQ: return QStringLiteral("не вказано адресу призначення");
    case EMSGSIZE: return QStringLiteral("повідомлення завелике");
    case EPROTOTYPE:
    case ENOPROTOOPT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EPFNOSUPPORT:
    case EAFNOSUPPORT: return QStringLiteral("мережний протокол не підтримується");
    // ENOTSUP has the same value on Linux, so this phrase covers it and it cannot have its own
    // label.
    case EOPNOTSUPP: return QStringLiteral("файлова система не підтримує цієї дії");
    case EADDRINUSE: return QStringLiteral("адреса вже використовується");
    case EADDRNOTAVAIL: return QStringLiteral("адреса недоступна");
    case ENETDOWN: return QStringLiteral("мережа не працює");
    case ENETUNREACH: return QStringLiteral("мережа недосяжна");
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET: return QStringLiteral("з’єднання розірвано");
    case ENOBUFS: return QStringLiteral("бракує пам’яті для мережних даних");
    case EISCONN: return QStringLiteral("з’єднання вже встановлено");
    // File operations typically meet this code on a FUSE mount whose serving process has gone,
    // which is why the phrase mentions a network disk.
    case ENOTCONN: return QStringLiteral("з’єднання немає (мережний диск від’єднано)");
    case ESHUTDOWN: return QStringLiteral("з’єднання закривається");
    case ETOOMANYREFS: return QStringLiteral("забагато посилань");
    case ETIMEDOUT: return QStringLiteral("час очікування вичерпано");
    case ECONNREFUSED: return QStringLiteral("у з’єднанні відмовлено");
    case EHOSTDOWN: return QStringLiteral("віддалений комп’ютер вимкнено");
    case EHOSTUNREACH: return QStringLiteral("віддалений комп’ютер недосяжний");
    case EALREADY:
    case EINPROGRESS: return QStringLiteral("дія вже виконується");
    // Typical of NFS: the handle still held refers to a file that the server no longer has.
    case ESTALE: return QStringLiteral("об’єкт змінився або зник під час роботи");
    case EUCLEAN: return QStringLiteral("файлову систему пошкоджено, її треба перевірити");
    case EREMOTEIO: return QStringLiteral("помилка віддаленого введення-виведення");
    // Separate from ENOSPC, because the disk may have room left while this user's share of it is
    // used up.
    case EDQUOT: return QStringLiteral("вичерпано вашу квоту на диску");
    case ENOMEDIUM: return QStringLiteral("у пристрої немає носія");
    case EMEDIUMTYPE: return QStringLiteral("носій не того типу");
    case ECANCELED: return QStringLiteral("дію скасовано");
    case ENOKEY:
    case EKEYEXPIRED:
    case EKEYREVOKED:
    case EKEYREJECTED: return QStringLiteral("немає чинного ключа доступу");
    case EOWNERDEAD:
    case ENOTRECOVERABLE: return QStringLiteral("стан не можна відновити");
    case ERFKILL: return QStringLiteral("бездротовий зв’язок вимкнено");
    case EHWPOISON: return QStringLiteral("збій пам’яті комп’ютера");
    case ENOTUNIQ: return QStringLiteral("мережне ім’я не єдине");
    case EREMOTE: return QStringLiteral("об’єкт лежить на віддаленому комп’ютері");
    case ENOPKG: return QStringLiteral("потрібний пакет не встановлено");
    case ELIBACC:
    case ELIBBAD:
    case ELIBSCN:
    case ELIBMAX:
    case ELIBEXEC: return QStringLiteral("не вдалося завантажити потрібну бібліотеку");
    case ESTRPIPE: return QStringLiteral("помилка каналу потоку даних");
    case EBADFD: return QStringLiteral("файл у неправильному стані");
    // Codes down to ERESTART are ones a user can do nothing specific about, so they share one
    // phrase.
    case EISNAM:
    case ENAVAIL:
    case ENOTNAM:
    case EXFULL:
    case EBADE:
    case EBADR:
    case EBADRQC:
    case EBADSLT:
    case EBFONT:
    case ECHRNG:
    case EL2NSYNC:
    case EL3HLT:
    case EL3RST:
    case ELNRNG:
    case EUNATCH:
    case ENOCSI:
    case EL2HLT:
    case ENOANO:
    case EADV:
    case ESRMNT:
    case ECOMM:
    case EMULTIHOP:
    case EDOTDOT:
    case EIDRM:
    case EREMCHG:
    case ERESTART: return QStringLiteral("внутрішня помилка системи");
    // Catches negative values and codes not listed above, so the function returns a phrase for any
    // int.
    default: return QStringLiteral("невідома системна помилка");
    }
}

} // namespace platform
