<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Backup</name>
    <message>
        <source>The backup %1 is damaged or incomplete: it cannot be restored</source>
        <translation>Die Sicherung %1 ist beschädigt oder unvollständig: Sie kann nicht wiederhergestellt werden</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Back up and Restore work on a database on this computer. A database on a server is backed up by its administrator, with gbak on the server.</source>
        <translation>Sichern und Wiederherstellen gelten für eine Datenbank auf diesem Computer. Eine Datenbank auf einem Server sichert ihr Administrator mit gbak auf dem Server.</translation>
    </message>
</context>
<context>
    <name>ConnectionSettings</name>
    <message>
        <source>The settings file %1 holds a password and can be read by other users, so it is not used. Make it readable by its owner only, for example with:
chmod 600 %1</source>
        <translation>Die Einstellungsdatei %1 enthält ein Passwort und ist für andere Benutzer lesbar, deshalb wird sie nicht verwendet. Machen Sie sie nur für ihren Eigentümer lesbar, zum Beispiel mit:
chmod 600 %1</translation>
    </message>
    <message>
        <source>Cannot write the settings file %1: %2</source>
        <translation>Die Einstellungsdatei %1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>PersonalDatabase</name>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Cannot read the database script %1</source>
        <translation>Das Datenbankskript %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>The database %1 exists already</source>
        <translation>Die Datenbank %1 gibt es bereits</translation>
    </message>
    <message>
        <source>Cannot create the database %1</source>
        <translation>Die Datenbank %1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>SchemaUpgrade</name>
    <message>
        <source>Cannot read the upgrade script %1</source>
        <translation>Das Aktualisierungsskript %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>The upgrade step %1 (%2) failed: %3</source>
        <translation>Der Aktualisierungsschritt %1 (%2) ist fehlgeschlagen: %3</translation>
    </message>
    <message>
        <source>The database %1 is to be upgraded to version %2, but another program has it open. Close that program and start Quillbrook again.</source>
        <translation>Die Datenbank %1 muss auf Version %2 aktualisiert werden, ist aber in einem anderen Programm geöffnet. Schließen Sie dieses Programm und starten Sie Quillbrook erneut.</translation>
    </message>
    <message>
        <source>The database %1 could not be upgraded from version %2 to version %3: %4 The database is left as it was.</source>
        <translation>Die Datenbank %1 konnte nicht von Version %2 auf Version %3 aktualisiert werden: %4 Die Datenbank ist unverändert geblieben.</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>the copy %1 cannot be written.</source>
        <translation>Die Kopie %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>the upgraded copy cannot replace it.</source>
        <translation>Die aktualisierte Kopie kann sie nicht ersetzen.</translation>
    </message>
    <message>
        <source>The database %1 has version %2 of the database&apos;s structure, made by a newer Quillbrook; this program knows versions up to %3. Install the newer Quillbrook to open it; nothing was changed.</source>
        <translation>Die Datenbank %1 hat die Strukturversion %2 einer neueren Quillbrook-Version; dieses Programm kennt Versionen bis %3. Installieren Sie das neuere Quillbrook, um sie zu öffnen; es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>The database %1 on the server has version %2 of the database&apos;s structure; this program needs version %3. Ask the administrator of the database to upgrade it, as the database&apos;s owner, with:

quillbrook --upgrade-database %1</source>
        <translation>Die Datenbank %1 auf dem Server hat die Strukturversion %2; dieses Programm braucht Version %3. Bitten Sie den Administrator der Datenbank, sie als Eigentümer der Datenbank zu aktualisieren mit:

quillbrook --upgrade-database %1</translation>
    </message>
    <message>
        <source>Password of %1: </source>
        <translation>Passwort von %1: </translation>
    </message>
    <message>
        <source>The database %1 is up to date: version %2.</source>
        <translation>Die Datenbank %1 ist aktuell: Version %2.</translation>
    </message>
    <message>
        <source>The database %1 is upgraded from version %2 to version %3.</source>
        <translation>Die Datenbank %1 ist von Version %2 auf Version %3 aktualisiert.</translation>
    </message>
</context>
<context>
    <name>ServerMessages</name>
    <message>
        <source>The quantity must be greater than zero</source>
        <translation>Die Menge muss größer als null sein</translation>
    </message>
    <message>
        <source>Invoice %1 is paid and can no longer be changed</source>
        <translation>Rechnung %1 ist bezahlt und kann nicht mehr geändert werden</translation>
    </message>
    <message>
        <source>Invoice %1 is already paid</source>
        <translation>Rechnung %1 ist bereits bezahlt</translation>
    </message>
    <message>
        <source>No invoice is chosen</source>
        <translation>Keine Rechnung ausgewählt</translation>
    </message>
    <message>
        <source>Invoice %1 does not exist</source>
        <translation>Rechnung %1 existiert nicht</translation>
    </message>
    <message>
        <source>No invoice line is chosen</source>
        <translation>Keine Rechnungsposition ausgewählt</translation>
    </message>
    <message>
        <source>Invoice line %1 does not exist</source>
        <translation>Rechnungsposition %1 existiert nicht</translation>
    </message>
    <message>
        <source>No customer is chosen</source>
        <translation>Kein Kunde ausgewählt</translation>
    </message>
    <message>
        <source>Customer %1 does not exist</source>
        <translation>Kunde %1 existiert nicht</translation>
    </message>
    <message>
        <source>No product is chosen</source>
        <translation>Kein Artikel ausgewählt</translation>
    </message>
    <message>
        <source>Product %1 does not exist</source>
        <translation>Artikel %1 existiert nicht</translation>
    </message>
    <message>
        <source>The customer has invoices and cannot be deleted</source>
        <translation>Der Kunde hat Rechnungen und kann nicht gelöscht werden</translation>
    </message>
    <message>
        <source>The item is on invoices and cannot be deleted</source>
        <translation>Der Artikel steht auf Rechnungen und kann nicht gelöscht werden</translation>
    </message>
    <message>
        <source>The customer no longer exists</source>
        <translation>Den Kunden gibt es nicht mehr</translation>
    </message>
    <message>
        <source>The item no longer exists</source>
        <translation>Den Artikel gibt es nicht mehr</translation>
    </message>
    <message>
        <source>The invoice no longer exists</source>
        <translation>Die Rechnung gibt es nicht mehr</translation>
    </message>
    <message>
        <source>A customer with this key exists already</source>
        <translation>Einen Kunden mit diesem Schlüssel gibt es bereits</translation>
    </message>
    <message>
        <source>An item with this key exists already</source>
        <translation>Einen Artikel mit diesem Schlüssel gibt es bereits</translation>
    </message>
    <message>
        <source>An invoice with this number exists already</source>
        <translation>Eine Rechnung mit dieser Nummer gibt es bereits</translation>
    </message>
    <message>
        <source>An invoice line with this key exists already</source>
        <translation>Eine Rechnungsposition mit diesem Schlüssel gibt es bereits</translation>
    </message>
    <message>
        <source>Another user has just saved the company details. Open them again and make your change once more</source>
        <translation>Ein anderer Benutzer hat die Firmendaten soeben gespeichert. Öffnen Sie sie erneut und nehmen Sie Ihre Änderung noch einmal vor</translation>
    </message>
    <message>
        <source>The item must have a name</source>
        <translation>Der Artikel muss eine Bezeichnung haben</translation>
    </message>
    <message>
        <source>The item must have a price: the Price box takes a number, such as 12.50</source>
        <translation>Der Artikel muss einen Preis haben: das Feld Preis nimmt eine Zahl, etwa 12,50</translation>
    </message>
    <message>
        <source>The customer must have a name</source>
        <translation>Der Kunde muss einen Namen haben</translation>
    </message>
    <message>
        <source>Another user is changing the same data or has just changed it. Try again in a moment</source>
        <translation>Ein anderer Benutzer ändert dieselben Daten gerade oder hat sie soeben geändert. Versuchen Sie es gleich noch einmal</translation>
    </message>
    <message>
        <source>A text is longer than the database keeps: at most %1 characters, this one has %2</source>
        <translation>Ein Text ist länger, als die Datenbank ihn aufnimmt: höchstens %1 Zeichen, dieser hat %2</translation>
    </message>
    <message>
        <source>Invoice %1 is issued and can no longer be changed; correct it with a credit note</source>
        <translation>Rechnung %1 ist ausgestellt und kann nicht mehr geändert werden; berichtigen Sie sie mit einer Rechnungskorrektur</translation>
    </message>
    <message>
        <source>Invoice %1 is not issued: only an issued invoice is corrected with a credit note</source>
        <translation>Rechnung %1 ist nicht ausgestellt: Nur eine ausgestellte Rechnung wird mit einer Rechnungskorrektur berichtigt</translation>
    </message>
    <message>
        <source>Document %1 is a credit note and cannot be corrected with another</source>
        <translation>Beleg %1 ist eine Rechnungskorrektur und kann nicht durch eine weitere berichtigt werden</translation>
    </message>
    <message>
        <source>Invoice %1 has no lines and cannot be issued</source>
        <translation>Rechnung %1 hat keine Positionen und kann nicht ausgestellt werden</translation>
    </message>
    <message>
        <source>Product %1 has no VAT rate: choose one in the goods editor</source>
        <translation>Artikel %1 hat keinen Steuersatz: Wählen Sie einen in den Artikeldaten aus</translation>
    </message>
    <message>
        <source>The amount of a line, quantity times price, must lie between -999,999,999.99 and 999,999,999.99</source>
        <translation>Der Betrag einer Position, Menge mal Preis, muss zwischen -999.999.999,99 und 999.999.999,99 liegen</translation>
    </message>
    <message>
        <source>The amount of invoice %1 must lie between -999,999,999.99 and 999,999,999.99</source>
        <translation>Der Betrag der Rechnung %1 muss zwischen -999.999.999,99 und 999.999.999,99 liegen</translation>
    </message>
    <message>
        <source>Amounts are kept in hundredths: a currency whose smallest unit is not the hundredth, such as JPY or KWD, cannot be used</source>
        <translation>Beträge werden in Hundertsteln geführt: Eine Währung, deren kleinste Einheit nicht das Hundertstel ist, etwa JPY oder KWD, kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>Document %1 is issued: what was sent can no longer be changed or deleted; correct it with a credit note</source>
        <translation>Beleg %1 ist ausgestellt: Was versandt wurde, kann weder geändert noch gelöscht werden; berichtigen Sie ihn mit einer Rechnungskorrektur</translation>
    </message>
    <message>
        <source>Document %1 stays the kind of document it was made as</source>
        <translation>Beleg %1 bleibt die Art von Beleg, als die er angelegt wurde</translation>
    </message>
    <message>
        <source>Credit note %1 keeps the customer and the currency of invoice %2, which it corrects</source>
        <translation>Rechnungskorrektur %1 behält den Kunden und die Währung der Rechnung %2, die sie berichtigt</translation>
    </message>
    <message>
        <source>Document %1 is a credit note: it reduces what invoice %2 asks for and is never paid itself</source>
        <translation>Beleg %1 ist eine Rechnungskorrektur: Sie mindert den Betrag der Rechnung %2 und wird selbst nie bezahlt</translation>
    </message>
    <message>
        <source>Credit note %1 can only take lines of invoice %2, which it corrects, at their prices and VAT</source>
        <translation>Rechnungskorrektur %1 kann nur Positionen der Rechnung %2 aufnehmen, die sie berichtigt, zu deren Preisen und Steuersätzen</translation>
    </message>
    <message>
        <source>Credit note %1 would credit more than invoice %2 has left to credit: at most %3 of &quot;%4&quot;</source>
        <translation>Rechnungskorrektur %1 würde mehr gutschreiben, als von Rechnung %2 noch offen ist: höchstens %3 von „%4“</translation>
    </message>
    <message>
        <source>Invoice %1 is credited in full: its credit notes already take every line</source>
        <translation>Rechnung %1 ist vollständig berichtigt: Ihre Rechnungskorrekturen umfassen bereits jede Position</translation>
    </message>
    <message>
        <source>Document number %1 was not drawn for it: a new document takes the next number of gen_invoice_id</source>
        <translation>Die Belegnummer %1 wurde nicht für ihn gezogen: Ein neuer Beleg erhält die nächste Nummer von gen_invoice_id</translation>
    </message>
</context>
<context>
    <name>TAboutForm</name>
    <message>
        <source>About Quillbrook</source>
        <translation>Über Quillbrook</translation>
    </message>
    <message>
        <source>Quillbrook %1</source>
        <translation>Quillbrook %1</translation>
    </message>
    <message>
        <source>Copyright © 2026 Quillbrook developers</source>
        <translation>Copyright © 2026 Quillbrook-Entwickler</translation>
    </message>
    <message>
        <source>Licence: proprietary. All rights reserved. This program may be used and copied only as its owners allow.</source>
        <translation>Lizenz: proprietär. Alle Rechte vorbehalten. Dieses Programm darf nur so verwendet und kopiert werden, wie seine Eigentümer es erlauben.</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>Qt</source>
        <translation>Qt</translation>
    </message>
    <message>
        <source>Firebird client library</source>
        <translation>Firebird-Clientbibliothek</translation>
    </message>
    <message>
        <source>Firebird server</source>
        <translation>Firebird-Server</translation>
    </message>
    <message>
        <source>not loaded</source>
        <translation>nicht geladen</translation>
    </message>
</context>
<context>
    <name>TBackupSettingsForm</name>
    <message>
        <source>Automatic backups</source>
        <translation>Automatische Sicherungen</translation>
    </message>
    <message>
        <source>Back up when the program ends</source>
        <translation>Beim Beenden des Programms sichern</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>Wöchentlich</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Monatlich</translation>
    </message>
    <message>
        <source>Automatic backups kept</source>
        <translation>Aufbewahrte automatische Sicherungen</translation>
    </message>
</context>
<context>
    <name>TCatalogForm</name>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Export to CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Export to CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>%1 exported to %2</source>
        <translation>%1 exportiert nach %2</translation>
    </message>
    <message>
        <source>Import from CSV…</source>
        <translation>Aus CSV importieren…</translation>
    </message>
    <message>
        <source>Import from CSV</source>
        <translation>Aus CSV importieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv *.txt)</source>
        <translation>CSV-Dateien (*.csv *.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The file %1 cannot be read: %2</source>
        <translation>Die Datei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 rows imported into %2 from %3</source>
        <translation>%1 Zeilen in %2 importiert aus %3</translation>
    </message>
</context>
<context>
    <name>TCustomerForm</name>
    <message>
        <source>Add customer</source>
        <translation>Kunde hinzufügen</translation>
    </message>
    <message>
        <source>Edit customer</source>
        <translation>Kunde bearbeiten</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the customer?</source>
        <translation>Möchten Sie den Kunden wirklich löschen?</translation>
    </message>
    <message>
        <source>Customers</source>
        <translation>Kunden</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Anschrift</translation>
    </message>
    <message>
        <source>Zip code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Country code</source>
        <translation>Ländercode</translation>
    </message>
    <message>
        <source>VAT ID</source>
        <translation>USt-IdNr.</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Buyer reference</source>
        <translation>Käuferreferenz</translation>
    </message>
    <message>
        <source>Tax treatment</source>
        <translation>Besteuerung</translation>
    </message>
    <message>
        <source>Electronic address</source>
        <translation>Elektronische Adresse</translation>
    </message>
    <message>
        <source>Scheme</source>
        <translation>Schema</translation>
    </message>
    <message>
        <source>IBAN</source>
        <translation>IBAN</translation>
    </message>
    <message>
        <source>Public buyer</source>
        <translation>Öffentlicher Auftraggeber</translation>
    </message>
</context>
<context>
    <name>TDateRangeForm</name>
    <message>
        <source>Operating range of dates</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Start date</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Finish date</source>
        <translation>Bis</translation>
    </message>
</context>
<context>
    <name>TEditCompanyForm</name>
    <message>
        <source>Company details</source>
        <translation>Firmendaten</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Anschrift</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Tax or registration number</source>
        <translation>Steuer- oder Registernummer</translation>
    </message>
    <message>
        <source>Bank details</source>
        <translation>Bankverbindung</translation>
    </message>
    <message>
        <source>Footer line</source>
        <translation>Fußzeile</translation>
    </message>
    <message>
        <source>Street</source>
        <translation>Straße</translation>
    </message>
    <message>
        <source>Postcode</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Country code</source>
        <translation>Ländercode</translation>
    </message>
    <message>
        <source>VAT ID</source>
        <translation>USt-IdNr.</translation>
    </message>
    <message>
        <source>Legal registration (court, register number)</source>
        <translation>Handelsregister (Gericht, Registernummer)</translation>
    </message>
    <message>
        <source>Contact name</source>
        <translation>Ansprechpartner</translation>
    </message>
    <message>
        <source>IBAN</source>
        <translation>IBAN</translation>
    </message>
    <message>
        <source>BIC</source>
        <translation>BIC</translation>
    </message>
    <message>
        <source>Currency</source>
        <translation>Währung</translation>
    </message>
    <message>
        <source>Payment days</source>
        <translation>Zahlungsziel (Tage)</translation>
    </message>
    <message>
        <source>E-mail for e-invoices</source>
        <translation>E-Mail für E-Rechnungen</translation>
    </message>
    <message>
        <source>Payment terms</source>
        <translation>Zahlungsbedingungen</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no country code: give the two letters of ISO 3166, such as DE or FR</source>
        <translation>„%1“ ist kein Ländercode: Geben Sie die zwei Buchstaben nach ISO 3166 an, etwa DE oder FR</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no valid IBAN: its check digits do not match its account</source>
        <translation>„%1“ ist keine gültige IBAN: Die Prüfziffern passen nicht zur Kontonummer</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no BIC: it has 8 or 11 letters and digits, such as DEUTDEFF</source>
        <translation>„%1“ ist keine BIC: Eine BIC hat 8 oder 11 Buchstaben und Ziffern, etwa DEUTDEFF</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no currency code: give the three letters of ISO 4217, such as EUR</source>
        <translation>„%1“ ist kein Währungscode: Geben Sie die drei Buchstaben nach ISO 4217 an, etwa EUR</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no e-mail address</source>
        <translation>„%1“ ist keine E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Logo…</source>
        <translation>Logo…</translation>
    </message>
    <message>
        <source>Remove logo</source>
        <translation>Logo entfernen</translation>
    </message>
    <message>
        <source>No logo</source>
        <translation>Kein Logo</translation>
    </message>
    <message>
        <source>The logo %1 could not be read: %2</source>
        <translation>Das Logo %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The logo %1 is larger than 1 MB: choose a smaller image file.</source>
        <translation>Das Logo %1 ist größer als 1 MB: Wählen Sie eine kleinere Bilddatei.</translation>
    </message>
    <message>
        <source>The file %1 is no image that can be printed: choose a PNG or JPEG file.</source>
        <translation>Die Datei %1 ist kein druckbares Bild: Wählen Sie eine PNG- oder JPEG-Datei.</translation>
    </message>
    <message>
        <source>Images (%1)</source>
        <translation>Bilder (%1)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Use the VAT rates of %1 (%2)? The rates your goods use are kept.</source>
        <translation>Die Steuersätze von %1 übernehmen (%2)? Die Steuersätze, die Ihre Artikel verwenden, bleiben erhalten.</translation>
    </message>
    <message>
        <source>Amounts in %1 have %2 decimals; Quillbrook keeps amounts in hundredths and cannot invoice in %1</source>
        <translation>Beträge in %1 haben %2 Nachkommastellen; Quillbrook führt Beträge in Hundertsteln und kann nicht in %1 abrechnen</translation>
    </message>
</context>
<context>
    <name>TEditCustomerForm</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Anschrift</translation>
    </message>
    <message>
        <source>Zip code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Country code</source>
        <translation>Ländercode</translation>
    </message>
    <message>
        <source>VAT ID</source>
        <translation>USt-IdNr.</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Buyer reference (Leitweg-ID)</source>
        <translation>Käuferreferenz (Leitweg-ID)</translation>
    </message>
    <message>
        <source>Tax treatment</source>
        <translation>Besteuerung</translation>
    </message>
    <message>
        <source>Domestic</source>
        <translation>Inland</translation>
    </message>
    <message>
        <source>EU business — reverse charge</source>
        <translation>EU-Unternehmen – Umkehr der Steuerschuldnerschaft</translation>
    </message>
    <message>
        <source>EU business — supply of goods</source>
        <translation>EU-Unternehmen – innergemeinschaftliche Lieferung</translation>
    </message>
    <message>
        <source>Outside the EU</source>
        <translation>Drittland (außerhalb der EU)</translation>
    </message>
    <message>
        <source>Electronic address</source>
        <translation>Elektronische Adresse</translation>
    </message>
    <message>
        <source>Its scheme</source>
        <translation>Ihr Schema</translation>
    </message>
    <message>
        <source>E-mail address</source>
        <translation>E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Leitweg-ID</source>
        <translation>Leitweg-ID</translation>
    </message>
    <message>
        <source>GLN</source>
        <translation>GLN</translation>
    </message>
    <message>
        <source>German VAT ID</source>
        <translation>Deutsche USt-IdNr.</translation>
    </message>
    <message>
        <source>DUNS number</source>
        <translation>DUNS-Nummer</translation>
    </message>
    <message>
        <source>SIRET</source>
        <translation>SIRET</translation>
    </message>
    <message>
        <source>Belgian company number</source>
        <translation>Belgische Unternehmensnummer</translation>
    </message>
    <message>
        <source>IBAN for refunds</source>
        <translation>IBAN für Erstattungen</translation>
    </message>
    <message>
        <source>Public buyer</source>
        <translation>Öffentlicher Auftraggeber</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes: XRechnung with the Leitweg-ID</source>
        <translation>Ja: XRechnung mit Leitweg-ID</translation>
    </message>
</context>
<context>
    <name>TEditGoodsForm</name>
    <message>
        <source>Name</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Cost</source>
        <translation>Preis</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>VAT rate</source>
        <translation>Steuersatz</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>one</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>piece</source>
        <translation>Stück</translation>
    </message>
    <message>
        <source>kilogram</source>
        <translation>Kilogramm</translation>
    </message>
    <message>
        <source>litre</source>
        <translation>Liter</translation>
    </message>
    <message>
        <source>metre</source>
        <translation>Meter</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>Stunde</translation>
    </message>
    <message>
        <source>day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>As the customer&apos;s tax treatment says</source>
        <translation>Wie die Besteuerung des Kunden sagt</translation>
    </message>
    <message>
        <source>Goods</source>
        <translation>Lieferung</translation>
    </message>
    <message>
        <source>Service</source>
        <translation>Dienstleistung</translation>
    </message>
</context>
<context>
    <name>TEditInvoiceForm</name>
    <message>
        <source>Date</source>
        <translation>Rechnungsdatum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Due date</source>
        <translation>Fällig am</translation>
    </message>
    <message>
        <source>Delivery date</source>
        <translation>Leistungsdatum</translation>
    </message>
    <message>
        <source>Service period until</source>
        <translation>Leistungszeitraum bis</translation>
    </message>
    <message>
        <source>Buyer reference</source>
        <translation>Käuferreferenz</translation>
    </message>
    <message>
        <source>The due date %1 lies before the invoice date</source>
        <translation>Das Fälligkeitsdatum %1 liegt vor dem Rechnungsdatum</translation>
    </message>
    <message>
        <source>The service period ends on %1, before it begins on the delivery date %2</source>
        <translation>Der Leistungszeitraum endet am %1 und damit vor seinem Beginn am Leistungsdatum %2</translation>
    </message>
</context>
<context>
    <name>TEditInvoiceLineForm</name>
    <message>
        <source>The quantity %1 cannot be saved: Quantity takes a whole number from 1 to %2</source>
        <translation>Die Menge %1 kann nicht gespeichert werden: Menge nimmt eine ganze Zahl von 1 bis %2</translation>
    </message>
    <message>
        <source>Goods</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Cost</source>
        <translation>Einzelpreis</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Menge</translation>
    </message>
    <message>
        <source>Not selected product</source>
        <translation>Kein Artikel ausgewählt</translation>
    </message>
    <message>
        <source>The amount %1 does not fit a money amount of four decimals</source>
        <translation>Der Betrag %1 passt nicht in einen Geldbetrag mit vier Nachkommastellen</translation>
    </message>
    <message>
        <source>VAT category</source>
        <translation>Steuerkategorie</translation>
    </message>
    <message>
        <source>As the goods and the customer say</source>
        <translation>Wie Artikel und Kunde es sagen</translation>
    </message>
</context>
<context>
    <name>TEditVatRateForm</name>
    <message>
        <source>Add VAT rate</source>
        <translation>Steuersatz hinzufügen</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Steuerkategorie</translation>
    </message>
    <message>
        <source>Rate in %</source>
        <translation>Steuersatz in %</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Exemption reason printed on the invoice</source>
        <translation>Befreiungsgrund (steht auf der Rechnung)</translation>
    </message>
    <message>
        <source>Standard rate of new products</source>
        <translation>Vorgabe für neue Artikel</translation>
    </message>
    <message>
        <source>Edit VAT rate</source>
        <translation>Steuersatz bearbeiten</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no VAT rate: a standard rate lies above 0 and below 100 %, with at most two decimals</source>
        <translation>„%1“ ist kein Steuersatz: Ein Regelsteuersatz liegt über 0 und unter 100 %, mit höchstens zwei Nachkommastellen</translation>
    </message>
    <message>
        <source>Its VATEX code (e-invoices)</source>
        <translation>Ihr VATEX-Code (E-Rechnungen)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no VATEX code such as VATEX-EU-132-1I</source>
        <translation>„%1“ ist kein VATEX-Code wie VATEX-EU-132-1I</translation>
    </message>
</context>
<context>
    <name>TGoodsForm</name>
    <message>
        <source>Add item</source>
        <translation>Artikel hinzufügen</translation>
    </message>
    <message>
        <source>Edit item</source>
        <translation>Artikel bearbeiten</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the item?</source>
        <translation>Möchten Sie den Artikel wirklich löschen?</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>Datensatz löschen?</translation>
    </message>
    <message>
        <source>Goods</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Preis</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>VAT rate</source>
        <translation>Steuersatz</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
</context>
<context>
    <name>TImportForm</name>
    <message>
        <source>Import from CSV</source>
        <translation>Aus CSV importieren</translation>
    </message>
    <message>
        <source>tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>%1: %2 rows, %3, cells separated by &quot;%4&quot;</source>
        <translation>%1: %2 Zeilen, %3, Zellen getrennt durch „%4“</translation>
    </message>
    <message>
        <source>The first line holds the column titles</source>
        <translation>Die erste Zeile enthält die Spaltenüberschriften</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Column %1</source>
        <translation>Spalte %1</translation>
    </message>
    <message>
        <source>(not imported)</source>
        <translation>(nicht importiert)</translation>
    </message>
    <message>
        <source>Choose the column that holds %1.</source>
        <translation>Wählen Sie die Spalte, die %1 enthält.</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>%1 is empty.</source>
        <translation>%1 ist leer.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no number for %2.</source>
        <translation>„%1“ ist keine Zahl für %2.</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; has more than %3 decimals.</source>
        <translation>%1 „%2“ hat mehr als %3 Nachkommastellen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not one of %2 for %3.</source>
        <translation>„%1“ ist keiner der Werte %2 für %3.</translation>
    </message>
    <message>
        <source>%1 has %2 characters; at most %3 fit.</source>
        <translation>%1 hat %2 Zeichen; höchstens %3 passen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is on line %2 already.</source>
        <translation>„%1“ steht schon in Zeile %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in the list already.</source>
        <translation>„%1“ ist schon in der Liste.</translation>
    </message>
    <message>
        <source>The file holds no rows to import.</source>
        <translation>Die Datei enthält keine Zeilen zum Importieren.</translation>
    </message>
    <message>
        <source>Nothing was imported. Correct these lines, or choose other columns, and import again:</source>
        <translation>Es wurde nichts importiert. Berichtigen Sie diese Zeilen oder wählen Sie andere Spalten und importieren Sie erneut:</translation>
    </message>
</context>
<context>
    <name>TInfoDialog</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>TInvoiceForm</name>
    <message>
        <source>Invoices</source>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Pay</source>
        <translation>Zahlungseingang buchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Rechnungsnr.</translation>
    </message>
    <message>
        <source>Customer Id</source>
        <translation>Kunden-Nr.</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Rechnungsdatum</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Netto</translation>
    </message>
    <message>
        <source>Payed</source>
        <translation>Bezahlt</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Invoice Id</source>
        <translation>Rechnungsnr.</translation>
    </message>
    <message>
        <source>Product Id</source>
        <translation>Artikel-Nr.</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Menge</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Einzelpreis</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>Are you sure you want to delete an invoice?</source>
        <translation>Möchten Sie die Rechnung wirklich löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete an invoice line?</source>
        <translation>Möchten Sie die Rechnungsposition wirklich löschen?</translation>
    </message>
    <message>
        <source>Do you really want to pay by invoice?</source>
        <translation>Möchten Sie den Zahlungseingang für diese Rechnung wirklich buchen?</translation>
    </message>
    <message>
        <source>Add invoice</source>
        <translation>Rechnung hinzufügen</translation>
    </message>
    <message>
        <source>Edit invoice</source>
        <translation>Rechnung bearbeiten</translation>
    </message>
    <message>
        <source>Add invoice line</source>
        <translation>Rechnungsposition hinzufügen</translation>
    </message>
    <message>
        <source>Edit invoice line</source>
        <translation>Rechnungsposition bearbeiten</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Print…</source>
        <translation>Drucken…</translation>
    </message>
    <message>
        <source>Save as PDF…</source>
        <translation>Als PDF speichern…</translation>
    </message>
    <message>
        <source>Save range as PDF…</source>
        <translation>Zeitraum als PDF speichern…</translation>
    </message>
    <message>
        <source>No invoice is chosen</source>
        <translation>Keine Rechnung ausgewählt</translation>
    </message>
    <message>
        <source>Invoice %1 does not exist</source>
        <translation>Rechnung %1 existiert nicht</translation>
    </message>
    <message>
        <source>There are no invoices in the operating range of dates</source>
        <translation>Im Zeitraum gibt es keine Rechnungen</translation>
    </message>
    <message>
        <source>Invoice-%1</source>
        <translation>Rechnung-%1</translation>
    </message>
    <message>
        <source>Invoice-%1.pdf</source>
        <translation>Rechnung-%1.pdf</translation>
    </message>
    <message>
        <source>Invoices-%1-%2.pdf</source>
        <translation>Rechnungen-%1-%2.pdf</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save range as PDF</source>
        <translation>Zeitraum als PDF speichern</translation>
    </message>
    <message>
        <source>Writing the invoices…</source>
        <translation>Die Rechnungen werden gespeichert…</translation>
    </message>
    <message>
        <source>Export to CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Invoices (*.csv)</source>
        <translation>Rechnungen (*.csv)</translation>
    </message>
    <message>
        <source>Invoices with their lines (*.csv)</source>
        <translation>Rechnungen mit ihren Positionen (*.csv)</translation>
    </message>
    <message>
        <source>Export to CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
    <message>
        <source>Credit note…</source>
        <translation>Rechnungskorrektur…</translation>
    </message>
    <message>
        <source>Gross</source>
        <translation>Brutto</translation>
    </message>
    <message>
        <source>Due</source>
        <translation>Fällig am</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Issued</source>
        <translation>Offen</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Bezahlt</translation>
    </message>
    <message>
        <source>Overdue</source>
        <translation>Überfällig</translation>
    </message>
    <message>
        <source>Credit note</source>
        <translation>Rechnungskorrektur</translation>
    </message>
    <message>
        <source>Credit note (draft)</source>
        <translation>Rechnungskorrektur (Entwurf)</translation>
    </message>
    <message>
        <source>Issue credit note %1? Once issued it can no longer be changed.</source>
        <translation>Rechnungskorrektur %1 ausstellen? Danach kann sie nicht mehr geändert werden.</translation>
    </message>
    <message>
        <source>Issue invoice %1? Once issued it can no longer be changed; corrections are made with a credit note.</source>
        <translation>Rechnung %1 ausstellen? Danach kann sie nicht mehr geändert werden; berichtigt wird sie mit einer Rechnungskorrektur.</translation>
    </message>
    <message>
        <source>Document %1 is a credit note; only an invoice is corrected with a credit note</source>
        <translation>Beleg %1 ist eine Rechnungskorrektur; berichtigt wird nur eine Rechnung</translation>
    </message>
    <message>
        <source>Invoice %1 is not issued yet: change it instead of making a credit note</source>
        <translation>Rechnung %1 ist noch nicht ausgestellt: Ändern Sie sie, statt eine Rechnungskorrektur zu erstellen</translation>
    </message>
    <message>
        <source>Credit note %1 is dated %2, outside the operating range of dates.</source>
        <translation>Rechnungskorrektur %1 ist auf den %2 datiert und liegt damit außerhalb des Zeitraums.</translation>
    </message>
    <message>
        <source>Save as e-invoice…</source>
        <translation>Als E-Rechnung speichern…</translation>
    </message>
    <message>
        <source>Save range as e-invoices…</source>
        <translation>Zeitraum als E-Rechnungen speichern…</translation>
    </message>
    <message>
        <source>Save as e-invoice</source>
        <translation>Als E-Rechnung speichern</translation>
    </message>
    <message>
        <source>Save range as e-invoices</source>
        <translation>Zeitraum als E-Rechnungen speichern</translation>
    </message>
    <message>
        <source>Type of the files:</source>
        <translation>Dateiformat:</translation>
    </message>
    <message>
        <source>Folder for the e-invoices</source>
        <translation>Ordner für die E-Rechnungen</translation>
    </message>
    <message>
        <source>Credit note %1</source>
        <translation>Rechnungskorrektur %1</translation>
    </message>
    <message>
        <source>Invoice %1</source>
        <translation>Rechnung %1</translation>
    </message>
    <message>
        <source>%1 cannot be written as an e-invoice:</source>
        <translation>%1 kann nicht als E-Rechnung geschrieben werden:</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation>Die Datei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>No e-invoice was written: these invoices lack what the rules require.</source>
        <translation>Es wurde keine E-Rechnung gespeichert: Diesen Rechnungen fehlen Angaben, die die Vorschriften verlangen.</translation>
    </message>
    <message>
        <source>Invoice %1 is saved. It is dated %2, outside the operating range of dates, so the register does not list it.</source>
        <translation>Rechnung %1 ist gespeichert. Sie ist auf den %2 datiert, außerhalb des Zeitraums, und erscheint deshalb nicht in der Liste.</translation>
    </message>
    <message>
        <source>Show it</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>1 invoice saved as %1</source>
        <translation>1 Rechnung gespeichert als %1</translation>
    </message>
    <message>
        <source>%1 invoices saved as %2</source>
        <translation>%1 Rechnungen gespeichert als %2</translation>
    </message>
    <message>
        <source>%1 saved as %2</source>
        <translation>%1 gespeichert als %2</translation>
    </message>
    <message>
        <source>1 e-invoice saved in %1</source>
        <translation>1 E-Rechnung gespeichert in %1</translation>
    </message>
    <message>
        <source>%1 e-invoices saved in %2</source>
        <translation>%1 E-Rechnungen gespeichert in %2</translation>
    </message>
    <message>
        <source>Invoices with their lines exported to %1</source>
        <translation>Rechnungen mit ihren Positionen exportiert nach %1</translation>
    </message>
    <message>
        <source>Invoices exported to %1</source>
        <translation>Rechnungen exportiert nach %1</translation>
    </message>
    <message>
        <source>Invoice lines</source>
        <translation>Rechnungspositionen</translation>
    </message>
    <message>
        <source>Credit note %1 is issued and can no longer be changed.</source>
        <translation>Rechnungskorrektur %1 ist ausgestellt und kann nicht mehr geändert werden.</translation>
    </message>
    <message>
        <source>Invoice %1 is issued and can no longer be changed; correct it with a credit note.</source>
        <translation>Rechnung %1 ist ausgestellt und kann nicht mehr geändert werden; berichtigen Sie sie mit einer Rechnungskorrektur.</translation>
    </message>
    <message>
        <source>Net</source>
        <translation>Nettobetrag</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>USt.</translation>
    </message>
    <message>
        <source>These drafts are sent only once they are issued:</source>
        <translation>Diese Entwürfe werden erst versandt, wenn sie ausgestellt sind:</translation>
    </message>
    <message>
        <source>Issue them now? Once issued they can no longer be changed. No leaves them out.</source>
        <translation>Jetzt ausstellen? Ausgestellt können sie nicht mehr geändert werden. Nein lässt sie aus.</translation>
    </message>
    <message>
        <source>It is a draft for a public buyer without the buyer reference: save it as an e-invoice on its own, which asks for the reference.</source>
        <translation>Es ist ein Entwurf für einen öffentlichen Auftraggeber ohne Käuferreferenz: Speichern Sie ihn einzeln als E-Rechnung, dabei wird nach der Referenz gefragt.</translation>
    </message>
    <message>
        <source>It is a draft and was not issued: issue it to send it.</source>
        <translation>Es ist ein Entwurf und wurde nicht ausgestellt: Stellen Sie ihn aus, um ihn zu versenden.</translation>
    </message>
    <message>
        <source>These invoices were not written: they lack what the rules require.</source>
        <translation>Diese Rechnungen wurden nicht geschrieben: Ihnen fehlt, was die Regeln verlangen.</translation>
    </message>
    <message>
        <source>%1 goes to a public buyer, whose e-invoices need the buyer reference (Leitweg-ID). Buyer reference:</source>
        <translation>%1 geht an einen öffentlichen Auftraggeber, dessen E-Rechnungen die Käuferreferenz (Leitweg-ID) brauchen. Käuferreferenz:</translation>
    </message>
</context>
<context>
    <name>TInvoicePainter</name>
    <message>
        <source>Phone: %1</source>
        <translation>Telefon: %1</translation>
    </message>
    <message>
        <source>E-mail: %1</source>
        <translation>E-Mail: %1</translation>
    </message>
    <message>
        <source>Tax number: %1</source>
        <translation>Steuernummer: %1</translation>
    </message>
    <message>
        <source>Invoice</source>
        <translation>Rechnung</translation>
    </message>
    <message>
        <source>No. %1</source>
        <translation>Nr. %1</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>Datum: %1</translation>
    </message>
    <message>
        <source>Bill to</source>
        <translation>Rechnungsempfänger</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Menge</translation>
    </message>
    <message>
        <source>Price</source>
        <translation>Einzelpreis</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>Amount: %1</source>
        <translation>Nettobetrag: %1</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Bezahlt</translation>
    </message>
    <message>
        <source>Bank details</source>
        <translation>Bankverbindung</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>VAT ID: %1</source>
        <translation>USt-IdNr.: %1</translation>
    </message>
    <message>
        <source>Credit note</source>
        <translation>Rechnungskorrektur</translation>
    </message>
    <message>
        <source>Draft: not issued</source>
        <translation>Entwurf – nicht ausgestellt</translation>
    </message>
    <message>
        <source>Correction of invoice %1 dated %2</source>
        <translation>Berichtigung der Rechnung Nr. %1 vom %2</translation>
    </message>
    <message>
        <source>Service period: %1 – %2</source>
        <translation>Leistungszeitraum: %1 – %2</translation>
    </message>
    <message>
        <source>Delivery date: %1</source>
        <translation>Leistungsdatum: %1</translation>
    </message>
    <message>
        <source>Due date: %1</source>
        <translation>Fällig am: %1</translation>
    </message>
    <message>
        <source>Buyer reference: %1</source>
        <translation>Käuferreferenz: %1</translation>
    </message>
    <message>
        <source>VAT %1 (%2)</source>
        <translation>USt. %1 (%2)</translation>
    </message>
    <message>
        <source>VAT category</source>
        <translation>Steuerkategorie</translation>
    </message>
    <message>
        <source>Net</source>
        <translation>Nettobetrag</translation>
    </message>
    <message>
        <source>VAT rate</source>
        <translation>Steuersatz</translation>
    </message>
    <message>
        <source>VAT</source>
        <translation>Steuerbetrag</translation>
    </message>
    <message>
        <source>Total net</source>
        <translation>Summe netto</translation>
    </message>
    <message>
        <source>Total VAT</source>
        <translation>Summe Umsatzsteuer</translation>
    </message>
    <message>
        <source>Total gross (%1)</source>
        <translation>Gesamtbetrag (%1)</translation>
    </message>
    <message>
        <source>Paid on %1</source>
        <translation>Bezahlt am %1</translation>
    </message>
    <message>
        <source>IBAN: %1</source>
        <translation>IBAN: %1</translation>
    </message>
    <message>
        <source>BIC: %1</source>
        <translation>BIC: %1</translation>
    </message>
    <message>
        <source>Credit note %1, page %2 of %3</source>
        <translation>Rechnungskorrektur %1, Seite %2 von %3</translation>
    </message>
    <message>
        <source>Invoice %1, page %2 of %3</source>
        <translation>Rechnung %1, Seite %2 von %3</translation>
    </message>
</context>
<context>
    <name>TInvoicePdf</name>
    <message>
        <source>The PDF file %1 could not be written: %2</source>
        <translation>Die PDF-Datei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Invoice %1</source>
        <translation>Rechnung %1</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>the PDF writer did not start</source>
        <translation>die PDF-Ausgabe ließ sich nicht starten</translation>
    </message>
    <message>
        <source>Print preview</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <source>Save as PDF</source>
        <translation>Als PDF speichern</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
</context>
<context>
    <name>TKeyboardShortcutsForm</name>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkombinationen</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>In a dialog, Alt with the underlined letter of a caption moves to its box.</source>
        <translation>In einem Dialog springt Alt mit dem unterstrichenen Buchstaben einer Beschriftung in ihr Feld.</translation>
    </message>
</context>
<context>
    <name>TLoginPromptForm</name>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Example</source>
        <translation>Beispiel</translation>
    </message>
    <message>
        <source>Catalogs</source>
        <translation>Stammdaten</translation>
    </message>
    <message>
        <source>Customers</source>
        <translation>Kunden</translation>
    </message>
    <message>
        <source>Goods</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Registers</source>
        <translation>Belege</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Operating range of dates</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Company details…</source>
        <translation>Firmendaten…</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Print…</source>
        <translation>Drucken…</translation>
    </message>
    <message>
        <source>Save as PDF…</source>
        <translation>Als PDF speichern…</translation>
    </message>
    <message>
        <source>Save range as PDF…</source>
        <translation>Zeitraum als PDF speichern…</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Export to CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Credit note…</source>
        <translation>Rechnungskorrektur…</translation>
    </message>
    <message>
        <source>VAT rates…</source>
        <translation>Steuersätze…</translation>
    </message>
    <message>
        <source>Save as e-invoice…</source>
        <translation>Als E-Rechnung speichern…</translation>
    </message>
    <message>
        <source>Save range as e-invoices…</source>
        <translation>Zeitraum als E-Rechnungen speichern…</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Operating range of dates: %1 – %2</source>
        <translation>Zeitraum: %1 – %2</translation>
    </message>
    <message>
        <source>The folder %1 could not be opened</source>
        <translation>Der Ordner %1 lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkombinationen</translation>
    </message>
    <message>
        <source>About Quillbrook</source>
        <translation>Über Quillbrook</translation>
    </message>
    <message>
        <source>Range of dates follows</source>
        <translation>Zeitraum folgt</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>Diesem Monat</translation>
    </message>
    <message>
        <source>This quarter</source>
        <translation>Diesem Quartal</translation>
    </message>
    <message>
        <source>This year</source>
        <translation>Diesem Jahr</translation>
    </message>
    <message>
        <source>Fixed dates</source>
        <translation>Festen Daten</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>Datenbank</translation>
    </message>
    <message>
        <source>Back up…</source>
        <translation>Sichern…</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>Wiederherstellen…</translation>
    </message>
    <message>
        <source>Automatic backups…</source>
        <translation>Automatische Sicherungen…</translation>
    </message>
    <message>
        <source>Back up the database</source>
        <translation>Datenbank sichern</translation>
    </message>
    <message>
        <source>Restore the database</source>
        <translation>Datenbank wiederherstellen</translation>
    </message>
    <message>
        <source>Backups (*.fbk)</source>
        <translation>Sicherungen (*.fbk)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Backup written and checked: %1</source>
        <translation>Sicherung geschrieben und geprüft: %1</translation>
    </message>
    <message>
        <source>Replace the database %1 with the backup %2? The current database is kept in the folder %3, and the open windows are closed.</source>
        <translation>Die Datenbank %1 durch die Sicherung %2 ersetzen? Die jetzige Datenbank wird im Ordner %3 aufbewahrt, und die offenen Fenster werden geschlossen.</translation>
    </message>
    <message>
        <source>Database restored from %1; the one before is kept as %2</source>
        <translation>Datenbank aus %1 wiederhergestellt; die vorherige ist als %2 aufbewahrt</translation>
    </message>
    <message>
        <source>The settings cannot be kept: %1 cannot be written</source>
        <translation>Die Einstellungen können nicht gespeichert werden: %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Import from CSV…</source>
        <translation>Aus CSV importieren…</translation>
    </message>
</context>
<context>
    <name>TVatRatesForm</name>
    <message>
        <source>VAT rates</source>
        <translation>Steuersätze</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Steuerkategorie</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Steuersatz</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Exemption reason</source>
        <translation>Befreiungsgrund</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Vorgabe</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>This is the standard rate of new products: mark another rate as the standard rate first</source>
        <translation>Dies ist die Vorgabe für neue Artikel: Legen Sie zuerst einen anderen Steuersatz als Vorgabe fest</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the VAT rate &quot;%1&quot;?</source>
        <translation>Möchten Sie den Steuersatz „%1“ wirklich löschen?</translation>
    </message>
    <message>
        <source>The VAT rate &quot;%1&quot; is given to products and cannot be deleted: give them another rate first</source>
        <translation>Der Steuersatz „%1“ ist Artikeln zugeordnet und kann nicht gelöscht werden: Ordnen Sie ihnen zuerst einen anderen Steuersatz zu</translation>
    </message>
</context>
<context>
    <name>TWelcomeForm</name>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
    <message>
        <source>Quillbrook keeps its customers, goods and invoices in a database. Choose where it is:</source>
        <translation>Quillbrook führt Kunden, Artikel und Rechnungen in einer Datenbank. Wählen Sie, wo sie liegt:</translation>
    </message>
    <message>
        <source>Create a database on this computer</source>
        <translation>Eine Datenbank auf diesem Computer anlegen</translation>
    </message>
    <message>
        <source>With the demo data</source>
        <translation>Mit den Beispieldaten</translation>
    </message>
    <message>
        <source>Connect to a database server</source>
        <translation>Mit einem Datenbankserver verbinden</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Database path or alias</source>
        <translation>Datenbankpfad oder Alias</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rolle</translation>
    </message>
    <message>
        <source>Remember password</source>
        <translation>Passwort speichern</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>Enter the name of the database server</source>
        <translation>Geben Sie den Namen des Datenbankservers ein</translation>
    </message>
    <message>
        <source>Enter the database&apos;s path or alias on the server</source>
        <translation>Geben Sie den Pfad oder Alias der Datenbank auf dem Server ein</translation>
    </message>
    <message>
        <source>The connection to the database works.</source>
        <translation>Die Verbindung zur Datenbank funktioniert.</translation>
    </message>
    <message>
        <source>Another country</source>
        <translation>Anderes Land</translation>
    </message>
    <message>
        <source>Country of your business</source>
        <translation>Land Ihres Unternehmens</translation>
    </message>
</context>
<context>
    <name>TdmMain</name>
    <message>
        <source>The database server %1 cannot be reached or refuses the connection.</source>
        <translation>Der Datenbankserver %1 ist nicht erreichbar oder lehnt die Verbindung ab.</translation>
    </message>
    <message>
        <source>The database %1 does not exist or cannot be opened.</source>
        <translation>Die Datenbank %1 gibt es nicht, oder sie kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The database %1 is in use by another program. Close that program and start Quillbrook again.</source>
        <translation>Die Datenbank %1 wird von einem anderen Programm verwendet. Schließen Sie dieses Programm und starten Sie Quillbrook erneut.</translation>
    </message>
    <message>
        <source>Set up the database again?</source>
        <translation>Möchten Sie die Datenbank neu einrichten?</translation>
    </message>
    <message>
        <source>The range of dates cannot be kept for the next start: %1 cannot be written</source>
        <translation>Der Zeitraum lässt sich nicht für den nächsten Start merken: %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>The database %1 is open in another program. Close that program and restore again.</source>
        <translation>Die Datenbank %1 ist in einem anderen Programm geöffnet. Schließen Sie dieses Programm und stellen Sie erneut wieder her.</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>The database %1 cannot be replaced; it is as it was.</source>
        <translation>Die Datenbank %1 kann nicht ersetzt werden; sie ist unverändert.</translation>
    </message>
</context>
<context>
    <name>billing</name>
    <message>
        <source>The quantity of line %1 must be greater than zero</source>
        <translation>Die Menge in Position %1 muss größer als null sein</translation>
    </message>
    <message>
        <source>The price of line %1 is negative</source>
        <translation>Der Preis in Position %1 ist negativ</translation>
    </message>
    <message>
        <source>Line %1: the VAT category %2 cannot have the rate %3 %</source>
        <translation>Position %1: Die Steuerkategorie %2 kann nicht den Satz %3 % haben</translation>
    </message>
    <message>
        <source>Standard rate</source>
        <translation>Regelsteuersatz</translation>
    </message>
    <message>
        <source>Zero rated</source>
        <translation>Nullsteuersatz</translation>
    </message>
    <message>
        <source>Exempt from VAT</source>
        <translation>Steuerbefreit</translation>
    </message>
    <message>
        <source>Exempt from VAT.</source>
        <translation>Steuerfreier Umsatz.</translation>
    </message>
    <message>
        <source>Reverse charge</source>
        <translation>Umkehr der Steuerschuldnerschaft</translation>
    </message>
    <message>
        <source>Reverse charge: VAT is due from the recipient.</source>
        <translation>Steuerschuldnerschaft des Leistungsempfängers.</translation>
    </message>
    <message>
        <source>Intra-community supply</source>
        <translation>Innergemeinschaftliche Lieferung</translation>
    </message>
    <message>
        <source>Intra-community supply of goods, exempt from VAT.</source>
        <translation>Steuerfreie innergemeinschaftliche Lieferung.</translation>
    </message>
    <message>
        <source>Export outside the EU</source>
        <translation>Ausfuhr in ein Drittland</translation>
    </message>
    <message>
        <source>Export outside the EU, exempt from VAT.</source>
        <translation>Steuerfreie Ausfuhrlieferung.</translation>
    </message>
    <message>
        <source>Outside the scope of VAT</source>
        <translation>Nicht steuerbar</translation>
    </message>
    <message>
        <source>Not subject to VAT.</source>
        <translation>Nicht im Inland steuerbare Leistung.</translation>
    </message>
    <message>
        <source>The figures of invoice %1 in the database do not agree with its lines (%2); it is not printed so</source>
        <translation>Die Beträge der Rechnung %1 in der Datenbank stimmen nicht mit ihren Positionen überein (%2); deshalb wird sie nicht gedruckt</translation>
    </message>
    <message>
        <source>line %1</source>
        <translation>Position %1</translation>
    </message>
    <message>
        <source>VAT breakdown</source>
        <translation>Aufschlüsselung der Umsatzsteuer</translation>
    </message>
    <message>
        <source>totals</source>
        <translation>Summen</translation>
    </message>
    <message>
        <source>The invoice has no number yet: issue it first.</source>
        <translation>Die Rechnung hat noch keine Nummer: Stellen Sie sie zuerst aus.</translation>
    </message>
    <message>
        <source>The invoice has no lines: add them in the invoice editor.</source>
        <translation>Die Rechnung hat keine Positionen: Erfassen Sie sie in der Rechnung.</translation>
    </message>
    <message>
        <source>The name of the goods on line %1 is missing: enter it in the goods editor.</source>
        <translation>Die Bezeichnung des Artikels in Position %1 fehlt: Geben Sie sie in den Artikeldaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s IBAN is missing: enter it in the company details.</source>
        <translation>Die IBAN der Firma fehlt: Geben Sie sie in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s buyer reference (for a public buyer the Leitweg-ID) is missing: enter it in the customer editor.</source>
        <translation>Die Käuferreferenz des Kunden (bei öffentlichen Auftraggebern die Leitweg-ID) fehlt: Geben Sie sie in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s name is missing: enter it in the company details.</source>
        <translation>Der Name der Firma fehlt: Geben Sie ihn in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s country is missing: enter it in the company details.</source>
        <translation>Das Land der Firma fehlt: Geben Sie es in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s city is missing: enter it in the company details.</source>
        <translation>Der Ort der Firma fehlt: Geben Sie ihn in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s postcode is missing: enter it in the company details.</source>
        <translation>Die Postleitzahl der Firma fehlt: Geben Sie sie in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s electronic address (the e-mail address that receives e-invoices) is missing: enter it in the company details.</source>
        <translation>Die elektronische Adresse der Firma (die E-Mail-Adresse, die E-Rechnungen empfängt) fehlt: Geben Sie sie in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s contact person is missing: enter it in the company details.</source>
        <translation>Der Ansprechpartner der Firma fehlt: Geben Sie ihn in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s phone number is missing: enter it in the company details.</source>
        <translation>Die Telefonnummer der Firma fehlt: Geben Sie sie in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s e-mail address is missing: enter it in the company details.</source>
        <translation>Die E-Mail-Adresse der Firma fehlt: Geben Sie sie in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s name is missing: enter it in the customer editor.</source>
        <translation>Der Name des Kunden fehlt: Geben Sie ihn in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s country is missing: enter it in the customer editor.</source>
        <translation>Das Land des Kunden fehlt: Geben Sie es in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s city is missing: enter it in the customer editor.</source>
        <translation>Der Ort des Kunden fehlt: Geben Sie ihn in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s postcode is missing: enter it in the customer editor.</source>
        <translation>Die Postleitzahl des Kunden fehlt: Geben Sie sie in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s electronic address (the e-mail address that receives e-invoices) is missing: enter it in the customer editor.</source>
        <translation>Die elektronische Adresse des Kunden (die E-Mail-Adresse, die E-Rechnungen empfängt) fehlt: Geben Sie sie in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>Lines not subject to VAT cannot share an invoice with other lines: put them on an invoice of their own.</source>
        <translation>Nicht steuerbare Positionen können nicht mit anderen Positionen auf einer Rechnung stehen: Stellen Sie für sie eine eigene Rechnung aus.</translation>
    </message>
    <message>
        <source>The company&apos;s commercial register entry is missing (an invoice not subject to VAT names no VAT ID): enter it in the company details.</source>
        <translation>Der Handelsregistereintrag der Firma fehlt (eine nicht steuerbare Rechnung nennt keine USt-IdNr.): Geben Sie ihn in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s VAT ID is missing: enter it in the company details.</source>
        <translation>Die USt-IdNr. der Firma fehlt: Geben Sie sie in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The company&apos;s VAT ID or its commercial register entry is missing: enter one in the company details.</source>
        <translation>Die USt-IdNr. oder der Handelsregistereintrag der Firma fehlt: Geben Sie eines davon in den Firmendaten ein.</translation>
    </message>
    <message>
        <source>The customer&apos;s VAT ID is missing (reverse charge and intra-community supplies need it): enter it in the customer editor.</source>
        <translation>Die USt-IdNr. des Kunden fehlt (bei Umkehr der Steuerschuldnerschaft und innergemeinschaftlicher Lieferung ist sie Pflicht): Geben Sie sie in den Kundendaten ein.</translation>
    </message>
    <message>
        <source>The delivery date of an intra-community supply is missing: enter it in the invoice editor.</source>
        <translation>Das Leistungsdatum der innergemeinschaftlichen Lieferung fehlt: Geben Sie es in der Rechnung ein.</translation>
    </message>
    <message>
        <source>Credit note %1</source>
        <translation>Rechnungskorrektur %1</translation>
    </message>
    <message>
        <source>Invoice %1</source>
        <translation>Rechnung %1</translation>
    </message>
    <message>
        <source>The colour profile %1 cannot be read: install the package icc-profiles-free.</source>
        <translation>Das Farbprofil %1 kann nicht gelesen werden: Installieren Sie das Paket icc-profiles-free.</translation>
    </message>
    <message>
        <source>The PDF cannot be made an electronic invoice: %1</source>
        <translation>Aus dem PDF lässt sich keine E-Rechnung erstellen: %1</translation>
    </message>
    <message>
        <source>The company&apos;s country is not a two-letter code such as DE: correct it in the company details.</source>
        <translation>Das Land der Firma ist kein zweistelliger Ländercode wie DE: Korrigieren Sie es in den Firmendaten.</translation>
    </message>
    <message>
        <source>The customer&apos;s country is not a two-letter code such as DE: correct it in the customer editor.</source>
        <translation>Das Land des Kunden ist kein zweistelliger Ländercode wie DE: Korrigieren Sie es in den Kundendaten.</translation>
    </message>
    <message>
        <source>XRechnung, UN/CEFACT CII (*.xml)</source>
        <translation>XRechnung, UN/CEFACT CII (*.xml)</translation>
    </message>
    <message>
        <source>XRechnung, UBL (*.xml)</source>
        <translation>XRechnung, UBL (*.xml)</translation>
    </message>
    <message>
        <source>Factur-X / ZUGFeRD, EN 16931 profile (*.pdf)</source>
        <translation>Factur-X / ZUGFeRD, Profil EN 16931 (*.pdf)</translation>
    </message>
    <message>
        <source>Cannot write the file %1: %2</source>
        <translation>Die Datei %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>Feld „%1“ nicht gefunden</translation>
    </message>
    <message>
        <source>The invoice is in %1, whose amounts have other decimals than hundredths: Quillbrook cannot invoice in it.</source>
        <translation>Die Rechnung lautet auf %1, deren Beträge andere Nachkommastellen als Hundertstel haben: Quillbrook kann darin nicht abrechnen.</translation>
    </message>
    <message>
        <source>The amount of %1 will be refunded to your account %2.</source>
        <translation>Der Betrag von %1 wird auf Ihr Konto %2 erstattet.</translation>
    </message>
    <message>
        <source>The amount of %1 will be offset against your open or next invoices.</source>
        <translation>Der Betrag von %1 wird mit Ihren offenen oder nächsten Rechnungen verrechnet.</translation>
    </message>
    <message>
        <source>Payable without deduction by %1.</source>
        <translation>Zahlbar ohne Abzug bis %1.</translation>
    </message>
    <message>
        <source>The invoice has neither a due date nor payment terms: enter the due date in the invoice editor.</source>
        <translation>Die Rechnung hat weder ein Fälligkeitsdatum noch Zahlungsbedingungen: Geben Sie das Fälligkeitsdatum in der Rechnung ein.</translation>
    </message>
    <message>
        <source>It was issued without the buyer reference that XRechnung requires: send it as Factur-X, or correct it with a credit note and issue a new invoice with the reference.</source>
        <translation>Sie wurde ohne die Käuferreferenz ausgestellt, die XRechnung verlangt: Senden Sie sie als Factur-X, oder korrigieren Sie sie mit einer Rechnungskorrektur und stellen Sie eine neue Rechnung mit der Referenz aus.</translation>
    </message>
</context>
<context>
    <name>billing::countries</name>
    <message>
        <source>Germany</source>
        <translation>Deutschland</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Österreich</translation>
    </message>
    <message>
        <source>Switzerland</source>
        <translation>Schweiz</translation>
    </message>
    <message>
        <source>France</source>
        <translation>Frankreich</translation>
    </message>
    <message>
        <source>Belgium</source>
        <translation>Belgien</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>Niederlande</translation>
    </message>
    <message>
        <source>Luxembourg</source>
        <translation>Luxemburg</translation>
    </message>
    <message>
        <source>Ireland</source>
        <translation>Irland</translation>
    </message>
    <message>
        <source>United Kingdom</source>
        <translation>Vereinigtes Königreich</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>Spanien</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>Poland</source>
        <translation>Polen</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>Dänemark</translation>
    </message>
    <message>
        <source>Sweden</source>
        <translation>Schweden</translation>
    </message>
    <message>
        <source>Portugal</source>
        <translation>Portugal</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>Finnland</translation>
    </message>
    <message>
        <source>Greece</source>
        <translation>Griechenland</translation>
    </message>
    <message>
        <source>Czechia</source>
        <translation>Tschechien</translation>
    </message>
    <message>
        <source>Slovakia</source>
        <translation>Slowakei</translation>
    </message>
    <message>
        <source>Slovenia</source>
        <translation>Slowenien</translation>
    </message>
    <message>
        <source>Hungary</source>
        <translation>Ungarn</translation>
    </message>
    <message>
        <source>Croatia</source>
        <translation>Kroatien</translation>
    </message>
    <message>
        <source>Romania</source>
        <translation>Rumänien</translation>
    </message>
    <message>
        <source>Bulgaria</source>
        <translation>Bulgarien</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Estland</translation>
    </message>
    <message>
        <source>Latvia</source>
        <translation>Lettland</translation>
    </message>
    <message>
        <source>Lithuania</source>
        <translation>Litauen</translation>
    </message>
    <message>
        <source>Cyprus</source>
        <translation>Zypern</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Malta</translation>
    </message>
    <message>
        <source>Norway</source>
        <translation>Norwegen</translation>
    </message>
    <message>
        <source>Iceland</source>
        <translation>Island</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>Liechtenstein</translation>
    </message>
    <message>
        <source>United States</source>
        <translation>Vereinigte Staaten</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>Kanada</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>Australien</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>Japan</translation>
    </message>
    <message>
        <source>China</source>
        <translation>China</translation>
    </message>
    <message>
        <source>Turkey</source>
        <translation>Türkei</translation>
    </message>
</context>
<context>
    <name>db</name>
    <message>
        <source>Cannot load the Firebird client library &quot;%1&quot;: %2</source>
        <translation>Die Firebird-Clientbibliothek „%1“ lässt sich nicht laden: %2</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a Firebird client library: it has no fb_get_master_interface</source>
        <translation>Die Datei „%1“ ist keine Firebird-Clientbibliothek: ihr fehlt fb_get_master_interface</translation>
    </message>
    <message>
        <source>No transaction is set</source>
        <translation>Keine Transaktion gesetzt</translation>
    </message>
    <message>
        <source>Connection is not open</source>
        <translation>Die Verbindung ist nicht geöffnet</translation>
    </message>
    <message>
        <source>No transaction is given</source>
        <translation>Keine Transaktion angegeben</translation>
    </message>
    <message>
        <source>Unknown Protocol &quot;%1&quot;: use TCPIP or Local</source>
        <translation>Unbekanntes Protocol „%1“: Verwenden Sie TCPIP oder Local</translation>
    </message>
    <message>
        <source>The connection has no parameters: DriverID and Database are needed</source>
        <translation>Die Verbindung hat keine Parameter: DriverID und Database werden benötigt</translation>
    </message>
    <message>
        <source>The connection parameters give no DriverID (FB is needed)</source>
        <translation>Die Verbindungsparameter nennen keine DriverID (FB wird benötigt)</translation>
    </message>
    <message>
        <source>Unknown DriverID &quot;%1&quot;: only FB (Firebird) is supported</source>
        <translation>Unbekannte DriverID „%1“: Nur FB (Firebird) wird unterstützt</translation>
    </message>
    <message>
        <source>The connection parameters give no Database</source>
        <translation>Die Verbindungsparameter nennen keine Database</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value for field &apos;%2&apos;</source>
        <translation>„%1“ ist keine gültige Zahl für das Feld „%2“</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;%2&apos;</source>
        <translation>„%1“ ist keine gültige ganze Zahl für das Feld „%2“</translation>
    </message>
    <message>
        <source>Parameter &apos;%1&apos; not found</source>
        <translation>Parameter „%1“ nicht gefunden</translation>
    </message>
    <message>
        <source>Cannot perform this operation on a closed dataset</source>
        <translation>Diese Operation ist bei einer geschlossenen Datenmenge nicht möglich</translation>
    </message>
    <message>
        <source>Cannot modify a read-only dataset</source>
        <translation>Eine schreibgeschützte Datenmenge kann nicht geändert werden</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>Feld „%1“ nicht gefunden</translation>
    </message>
    <message>
        <source>No %1 statement is set</source>
        <translation>Keine %1-Anweisung gesetzt</translation>
    </message>
    <message>
        <source>Cannot refresh while changes are pending</source>
        <translation>Aktualisieren ist nicht möglich, solange Änderungen ausstehen</translation>
    </message>
    <message>
        <source>Field index %1 out of range</source>
        <translation>Feldindex %1 außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Dataset not in edit or insert mode</source>
        <translation>Datenmenge nicht im Bearbeitungs- oder Einfügemodus</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; must have a value</source>
        <translation>Das Feld „%1“ muss ausgefüllt sein</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an empty dataset</source>
        <translation>Diese Operation ist bei einer leeren Datenmenge nicht möglich</translation>
    </message>
    <message>
        <source>Cannot switch cached updates off while changes are pending</source>
        <translation>Zwischengespeicherte Änderungen lassen sich nicht ausschalten, solange Änderungen ausstehen</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be modified</source>
        <translation>Das Feld „%1“ kann nicht geändert werden</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid value for field &apos;%2&apos;</source>
        <translation>„%1“ ist kein gültiger Wert für das Feld „%2“</translation>
    </message>
    <message>
        <source>The statement has %1 parameters, %2 values were given</source>
        <translation>Die Anweisung hat %1 Parameter, %2 Werte wurden angegeben</translation>
    </message>
    <message>
        <source>Parameter %1 has a type the program cannot send (%2)</source>
        <translation>Parameter %1 hat einen Typ, den das Programm nicht senden kann (%2)</translation>
    </message>
    <message>
        <source>Cannot change the connection of an active transaction</source>
        <translation>Die Verbindung einer aktiven Transaktion kann nicht geändert werden</translation>
    </message>
    <message>
        <source>Transaction is already active</source>
        <translation>Die Transaktion ist bereits aktiv</translation>
    </message>
    <message>
        <source>Transaction is not active</source>
        <translation>Die Transaktion ist nicht aktiv</translation>
    </message>
    <message>
        <source>The connection parameter %1 is too long: at most 255 bytes</source>
        <translation>Der Verbindungsparameter %1 ist zu lang: höchstens 255 Bytes</translation>
    </message>
    <message>
        <source>The row was changed or deleted by another user. Refresh the list and try again.</source>
        <translation>Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht. Aktualisieren Sie die Liste und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The statement is too long: %1 bytes</source>
        <translation>Die Anweisung ist zu lang: %1 Bytes</translation>
    </message>
    <message>
        <source>The value for %1 is too long: %2 bytes, where a text can have at most %3</source>
        <translation>Der Wert für %1 ist zu lang: %2 Bytes, ein Text darf höchstens %3 haben</translation>
    </message>
    <message>
        <source>The value %1 is out of range for %2</source>
        <translation>Der Wert %1 liegt außerhalb des Bereichs für %2</translation>
    </message>
    <message>
        <source>parameter %1</source>
        <translation>Parameter %1</translation>
    </message>
    <message>
        <source>Cannot convert the value &quot;%1&quot; for %2</source>
        <translation>Der Wert „%1“ lässt sich für %2 nicht umwandeln</translation>
    </message>
    <message>
        <source>The connection to the database was lost</source>
        <translation>Die Verbindung zur Datenbank wurde unterbrochen</translation>
    </message>
    <message>
        <source>Cannot re-read while changes are pending</source>
        <translation>Erneutes Lesen nicht möglich, solange Änderungen ausstehen</translation>
    </message>
    <message>
        <source>&apos;%1&apos; can be read in two ways for field &apos;%2&apos;: type it without the thousands separator &apos;%3&apos; or with the decimal separator &apos;%4&apos;</source>
        <translation>„%1“ lässt sich für das Feld „%2“ auf zwei Arten lesen: Geben Sie die Zahl ohne das Tausendertrennzeichen „%3“ oder mit dem Dezimaltrennzeichen „%4“ ein</translation>
    </message>
    <message>
        <source>&apos;%1&apos; does not fit field &apos;%2&apos;: it takes numbers from %3 to %4</source>
        <translation>„%1“ passt nicht in das Feld „%2“: Es nimmt Zahlen von %3 bis %4 auf</translation>
    </message>
    <message>
        <source>&apos;%1&apos; does not fit field &apos;%2&apos;: it takes numbers from %3 to %4 with at most %5 decimals</source>
        <translation>„%1“ passt nicht in das Feld „%2“: Es nimmt Zahlen von %3 bis %4 mit höchstens %5 Nachkommastellen auf</translation>
    </message>
    <message>
        <source>The %1 may not contain the character U+%2.</source>
        <translation>Das Feld „%1“ darf das Zeichen U+%2 nicht enthalten.</translation>
    </message>
    <message>
        <source>The %1 may have at most %2 characters.</source>
        <translation>Das Feld „%1“ darf höchstens %2 Zeichen haben.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>The connection parameter ConnectTimeout must be a number of seconds from 0 to 3600</source>
        <translation>Der Verbindungsparameter ConnectTimeout muss eine Anzahl Sekunden von 0 bis 3600 sein</translation>
    </message>
    <message>
        <source>The statement was cancelled</source>
        <translation>Die Anweisung wurde abgebrochen</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Read the connection settings from &lt;file&gt;.</source>
        <translation>Die Verbindungseinstellungen aus &lt;Datei&gt; lesen.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Quillbrook: customers, goods and invoices in a Firebird database.</source>
        <translation>Quillbrook: Kunden, Artikel und Rechnungen in einer Firebird-Datenbank.</translation>
    </message>
    <message>
        <source>Cannot read the settings file %1</source>
        <translation>Die Einstellungsdatei %1 lässt sich nicht lesen</translation>
    </message>
    <message>
        <source>Upgrade the database &lt;path&gt; (a file, server:/file or an alias) to this program&apos;s version, as its owner or SYSDBA, and end.</source>
        <translation>Die Datenbank &lt;Pfad&gt; (Datei, Server:/Datei oder Alias) als Eigentümer oder SYSDBA auf die Version dieses Programms aktualisieren und beenden.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>The account for --upgrade-database (else ISC_USER); its password is ISC_PASSWORD&apos;s or asked for.</source>
        <translation>Das Konto für --upgrade-database (sonst ISC_USER); das Passwort aus ISC_PASSWORD oder abgefragt.</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
</context>
<context>
    <name>session</name>
    <message>
        <source>Reconnect to the database?</source>
        <translation>Erneut mit der Datenbank verbinden?</translation>
    </message>
    <message>
        <source>The connection to the database was lost</source>
        <translation>Die Verbindung zur Datenbank wurde unterbrochen</translation>
    </message>
</context>
<context>
    <name>ui</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cannot make a visible window modal</source>
        <translation>Ein sichtbares Fenster kann nicht modal gezeigt werden</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Save as PDF</source>
        <translation>Als PDF speichern</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Next window</source>
        <translation>Nächstes Fenster</translation>
    </message>
    <message>
        <source>Previous window</source>
        <translation>Vorheriges Fenster</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>The database has not answered for %1 seconds.</source>
        <translation>Die Datenbank hat seit %1 Sekunden nicht geantwortet.</translation>
    </message>
    <message>
        <source>Keep waiting, or give up? Giving up ends the connection to the database.</source>
        <translation>Weiter warten oder aufgeben? Aufgeben beendet die Verbindung zur Datenbank.</translation>
    </message>
    <message>
        <source>Keep waiting</source>
        <translation>Weiter warten</translation>
    </message>
    <message>
        <source>Give up</source>
        <translation>Aufgeben</translation>
    </message>
</context>
<context>
    <name>ui::BusyIndicator</name>
    <message>
        <source>Waiting for the database… (Esc cancels)</source>
        <translation>Warte auf die Datenbank … (Esc bricht ab)</translation>
    </message>
</context>
<context>
    <name>ui::FindBox</name>
    <message>
        <source>Find…</source>
        <translation>Suchen…</translation>
    </message>
</context>
<context>
    <name>ui::exportCsv</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Exporting… rows written: %1</source>
        <translation>Exportieren… geschriebene Zeilen: %1</translation>
    </message>
</context>
</TS>
