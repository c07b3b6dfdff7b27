#pragma once
// Errors of the invoice store's writers: a fixed Russian prefix followed by the database's
// message. Callers show the message alone.

#include <QString>
#include "AppError.h"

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
