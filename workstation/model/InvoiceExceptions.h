#pragma once
// Errors of the invoice store's writers: a fixed Russian prefix followed by the database's
// message, or an invoice that its write did not find. Callers show the message alone.

#include <QString>
#include "AppError.h"
#include "InvoiceKey.h"

class EInvoiceException : public AppError {
public:
    using AppError::AppError;
};

#define SARVIK_INVOICE_EXCEPTION(Name, Prefix)                                          \
    class Name : public EInvoiceException {                                              \
    public:                                                                              \
        static QString prefix() { return QStringLiteral(Prefix); }                       \
        explicit Name(const QString& dbMessage) : EInvoiceException(prefix() + dbMessage) {} \
    };

SARVIK_INVOICE_EXCEPTION(EInsertInvoiceException, "Ошибка вставки записи в таблицу Invoices с текстом: ")
SARVIK_INVOICE_EXCEPTION(EInsertRosterException, "Ошибка вставки записи в таблицу Roster с текстом: ")
SARVIK_INVOICE_EXCEPTION(EInsertDescriptionException, "Ошибка вставки записи в таблицу Description с текстом: ")
SARVIK_INVOICE_EXCEPTION(EInsertConsignorException, "Ошибка вставки записи в таблицу Consignors с текстом: ")
SARVIK_INVOICE_EXCEPTION(EInsertConsigneeException, "Ошибка вставки записи в таблицу Consignees с текстом: ")
SARVIK_INVOICE_EXCEPTION(EInsertDocumentException, "Ошибка вставки записи в таблицу Documents с текстом: ")
SARVIK_INVOICE_EXCEPTION(EUpdateDocumentException, "Ошибка обновления записи в таблице Documents с текстом: ")

#undef SARVIK_INVOICE_EXCEPTION

// A keyed write of an invoice that did not change the rows it meant to: another workstation
// renumbered or deleted the invoice after the list was read. The data module has rolled the
// write back; whoever shows the message reads the invoice list again, as it says.
class EInvoiceChangedElsewhereException : public EInvoiceException {
public:
    EInvoiceChangedElsewhereException(const InvoiceKey& key, const QString& fullNumber)
        : EInvoiceException(QStringLiteral("ЭСЧФ %1 перенумерована или удалена на другом рабочем месте: "
                                           "изменение не записано. Список будет перечитан.")
                                .arg(fullNumber)),
          key_(key)
    {
    }
    const InvoiceKey& key() const { return key_; }

private:
    InvoiceKey key_;
};
