-- Brings a Quillbrook database to the current schema's rules for documents: an issued document keeps
-- what was sent against every writer, the owner included (only its paid state and date change); a
-- credit note takes only lines of the invoice it corrects, up to what that invoice's credit notes have
-- not yet credited, keeps its customer and currency and is never paid; a new document takes only a number
-- that gen_invoice_id gave and that no call presented before; currencies whose minor unit is not the
-- hundredth are refused. Run as the database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-issued-protection.sql <database>
-- It adds only what is missing and replaces the procedures and triggers by their current texts, so
-- running it again changes nothing. No right of the role changes. The lines of the credit notes made
-- before name the line of their invoice with the same product, price and VAT; every number the generator
-- gave before counts as taken. Firebird checks a new constraint only on rows written after it: an invoice
-- or company details in such a currency are refused at their next change until corrected.
CREATE OR ALTER EXCEPTION e_document_issued
    'Document @1 is issued: what was sent can no longer be changed or deleted; correct it with a credit note';
CREATE OR ALTER EXCEPTION e_document_kind_fixed 'Document @1 stays the kind of document it was made as';
CREATE OR ALTER EXCEPTION e_credit_note_parties
    'Credit note @1 keeps the customer and the currency of invoice @2, which it corrects';
CREATE OR ALTER EXCEPTION e_credit_note_not_payable
    'Document @1 is a credit note: it reduces what invoice @2 asks for and is never paid itself';
CREATE OR ALTER EXCEPTION e_credit_note_line_foreign
    'Credit note @1 can only take lines of invoice @2, which it corrects, at their prices and VAT';
CREATE OR ALTER EXCEPTION e_credit_note_exceeds
    'Credit note @1 would credit more than invoice @2 has left to credit: at most @3 of "@4"';
CREATE OR ALTER EXCEPTION e_invoice_credited_in_full
    'Invoice @1 is credited in full: its credit notes already take every line';
CREATE OR ALTER EXCEPTION e_invoice_number_not_drawn
    'Document number @1 was not drawn for it: a new document takes the next number of gen_invoice_id';

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM rdb$relations WHERE rdb$relation_name = 'INVOICE_NUMBER_TAKEN')) THEN
    BEGIN
        EXECUTE STATEMENT 'CREATE TABLE invoice_number_taken (
    invoice_id INTEGER NOT NULL,
    CONSTRAINT pk_invoice_number_taken PRIMARY KEY (invoice_id)
)';
    END
    IF (NOT EXISTS (SELECT 1 FROM rdb$relation_fields
                    WHERE rdb$relation_name = 'INVOICE_LINE' AND rdb$field_name = 'CORRECTED_LINE_ID')) THEN
    BEGIN
        EXECUTE STATEMENT 'ALTER TABLE invoice_line ADD corrected_line_id INTEGER';
        EXECUTE STATEMENT 'ALTER TABLE invoice_line ADD CONSTRAINT fk_invoice_line_corrected
    FOREIGN KEY (corrected_line_id) REFERENCES invoice_line (invoice_line_id)';
    END
    IF (NOT EXISTS (SELECT 1 FROM rdb$relation_constraints WHERE rdb$constraint_name = 'CHK_INVOICE_CURRENCY')) THEN
        EXECUTE STATEMENT 'ALTER TABLE invoice ADD CONSTRAINT chk_invoice_currency CHECK (currency NOT IN (''BIF'', ''CLP'', ''DJF'', ''GNF'', ''ISK'', ''JPY'', ''KMF'', ''KRW'', ''PYG'', ''RWF'', ''UGX'',
                                               ''UYI'', ''VND'', ''VUV'', ''XAF'', ''XOF'', ''XPF'', ''BHD'', ''IQD'', ''JOD'',
                                               ''KWD'', ''LYD'', ''OMR'', ''TND'', ''CLF'', ''UYW''))';
    IF (NOT EXISTS (SELECT 1 FROM rdb$relation_constraints WHERE rdb$constraint_name = 'CHK_COMPANY_CURRENCY')) THEN
        EXECUTE STATEMENT 'ALTER TABLE company ADD CONSTRAINT chk_company_currency CHECK (currency NOT IN (''BIF'', ''CLP'', ''DJF'', ''GNF'', ''ISK'', ''JPY'', ''KMF'', ''KRW'', ''PYG'', ''RWF'', ''UGX'',
                                               ''UYI'', ''VND'', ''VUV'', ''XAF'', ''XOF'', ''XPF'', ''BHD'', ''IQD'', ''JOD'',
                                               ''KWD'', ''LYD'', ''OMR'', ''TND'', ''CLF'', ''UYW''))';
END^
SET TERM ; ^
COMMIT;

-- What was there before the rules: filled once, before the triggers that keep issued documents exist.
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE n INTEGER;
BEGIN
    IF (EXISTS (SELECT 1 FROM rdb$triggers WHERE rdb$trigger_name = 'INVOICE_KEPT_AS_ISSUED')) THEN
        EXIT;
    n = GEN_ID(gen_invoice_id, 0);
    WHILE (n > 0) DO
    BEGIN
        UPDATE OR INSERT INTO invoice_number_taken (invoice_id) VALUES (:n);
        n = n - 1;
    END
    UPDATE invoice_line c
    SET corrected_line_id = (
        SELECT FIRST 1 l.invoice_line_id
        FROM invoice note JOIN invoice_line l ON l.invoice_id = note.corrected_invoice_id
        WHERE note.invoice_id = c.invoice_id AND l.product_id = c.product_id AND l.sale_price = c.sale_price
          AND l.vat_category = c.vat_category AND l.vat_rate = c.vat_rate
        ORDER BY l.invoice_line_id)
    WHERE c.corrected_line_id IS NULL AND c.invoice_id IN (SELECT invoice_id FROM invoice WHERE doc_type = 381);
END^
SET TERM ; ^
COMMIT;

SET TERM ^ ;
CREATE OR ALTER PROCEDURE sp_take_invoice_number (invoice_id INTEGER)
AS
BEGIN
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN'
        OR CURRENT_USER = (SELECT TRIM(rdb$owner_name) FROM rdb$relations WHERE rdb$relation_name = 'INVOICE')) THEN
        EXIT;
    IF (invoice_id IS NULL OR invoice_id <= 0 OR invoice_id > GEN_ID(gen_invoice_id, 0)) THEN
        EXCEPTION e_invoice_number_not_drawn USING (invoice_id);
    -- Kept whatever becomes of the call, so that a failed call's number is used up.
    IN AUTONOMOUS TRANSACTION DO
    BEGIN
        INSERT INTO invoice_number_taken (invoice_id) VALUES (:invoice_id);
        WHEN GDSCODE unique_key_violation, GDSCODE no_dup DO
            EXCEPTION e_invoice_number_not_drawn USING (invoice_id);
    END
END^

CREATE OR ALTER PROCEDURE sp_add_invoice (invoice_id INTEGER, customer_id INTEGER, invoice_date TIMESTAMP)
RETURNS (new_invoice_id INTEGER)
AS
DECLARE VARIABLE currency CHAR(3) = 'EUR';
DECLARE VARIABLE payment_days INTEGER = 14;
DECLARE VARIABLE payment_terms VARCHAR(250);
BEGIN
    EXECUTE PROCEDURE sp_take_invoice_number (invoice_id);
    EXECUTE PROCEDURE sp_check_customer (customer_id);
    SELECT currency, payment_days, payment_terms FROM company WHERE company_id = 1
    INTO :currency, :payment_days, :payment_terms;
    INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed, currency, due_date,
                         delivery_date, buyer_reference, payment_terms)
    VALUES (:invoice_id, :customer_id, :invoice_date, 0, 0, :currency,
            CAST(:invoice_date AS DATE) + :payment_days, CAST(:invoice_date AS DATE),
            (SELECT buyer_reference FROM customer WHERE customer_id = :customer_id), :payment_terms);
    new_invoice_id = invoice_id;
END^

CREATE OR ALTER PROCEDURE sp_add_invoice_line (invoice_id INTEGER, product_id INTEGER, quantity INTEGER)
AS
DECLARE VARIABLE price NUMERIC(18,4);
DECLARE VARIABLE tax_treatment VARCHAR(20);
DECLARE VARIABLE vat_category VARCHAR(2);
DECLARE VARIABLE vat_rate NUMERIC(5,2);
DECLARE VARIABLE doc_type SMALLINT;
DECLARE VARIABLE corrected_invoice_id INTEGER;
DECLARE VARIABLE corrected_line_id INTEGER;
BEGIN
    EXECUTE PROCEDURE sp_check_invoice_open (invoice_id);
    IF (COALESCE(product_id, 0) = 0) THEN
        EXCEPTION e_no_product;
    SELECT CAST(price AS NUMERIC(18,4)) FROM product WHERE product_id = :product_id INTO :price;
    IF (ROW_COUNT = 0) THEN
        EXCEPTION e_product_not_found USING (product_id);
    IF (quantity IS NULL OR quantity <= 0) THEN
        EXCEPTION e_quantity_not_positive;
    SELECT doc_type, corrected_invoice_id FROM invoice WHERE invoice_id = :invoice_id
    INTO :doc_type, :corrected_invoice_id;
    IF (doc_type = 381) THEN
    BEGIN
        -- A credit note credits a line of its invoice that has something left, as that line was sent.
        SELECT FIRST 1 l.invoice_line_id
        FROM invoice_line l
        WHERE l.invoice_id = :corrected_invoice_id AND l.product_id = :product_id
          AND l.quantity > (SELECT COALESCE(SUM(c.quantity), 0) FROM invoice_line c
                            WHERE c.corrected_line_id = l.invoice_line_id)
        ORDER BY l.invoice_line_id
        INTO :corrected_line_id;
        IF (corrected_line_id IS NULL) THEN
            EXCEPTION e_credit_note_line_foreign USING (invoice_id, corrected_invoice_id);
        INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, vat_category, vat_rate,
                                  product_name, unit_code, corrected_line_id)
        SELECT :invoice_id, product_id, :quantity, sale_price, vat_category, vat_rate, product_name, unit_code,
               invoice_line_id
        FROM invoice_line
        WHERE invoice_line_id = :corrected_line_id;
    END
    ELSE
    BEGIN
        SELECT c.tax_treatment FROM invoice i JOIN customer c ON c.customer_id = i.customer_id
        WHERE i.invoice_id = :invoice_id
        INTO :tax_treatment;
        EXECUTE PROCEDURE sp_line_vat (product_id, tax_treatment) RETURNING_VALUES :vat_category, :vat_rate;
        INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, vat_category, vat_rate)
        VALUES (:invoice_id, :product_id, :quantity, :price, :vat_category, :vat_rate);
    END
    EXECUTE PROCEDURE sp_update_invoice_total (invoice_id);
END^

CREATE OR ALTER PROCEDURE sp_pay_for_inovice (invoice_id INTEGER)
AS
DECLARE VARIABLE payed INTEGER;
DECLARE VARIABLE doc_type SMALLINT;
DECLARE VARIABLE corrected_invoice_id INTEGER;
BEGIN
    EXECUTE PROCEDURE sp_find_invoice (invoice_id) RETURNING_VALUES :payed;
    IF (payed = 1) THEN
        EXCEPTION e_invoice_already_paid USING (invoice_id);
    SELECT doc_type, corrected_invoice_id FROM invoice WHERE invoice_id = :invoice_id
    INTO :doc_type, :corrected_invoice_id;
    IF (doc_type = 381) THEN
        EXCEPTION e_credit_note_not_payable USING (invoice_id, corrected_invoice_id);
    UPDATE invoice SET payed = 1, paid_date = CURRENT_DATE WHERE invoice_id = :invoice_id;
END^

CREATE OR ALTER PROCEDURE sp_add_credit_note (credit_note_id INTEGER, invoice_id INTEGER, invoice_date TIMESTAMP)
AS
DECLARE VARIABLE payed INTEGER;
DECLARE VARIABLE issued SMALLINT;
DECLARE VARIABLE doc_type SMALLINT;
DECLARE VARIABLE payment_days INTEGER = 14;
BEGIN
    EXECUTE PROCEDURE sp_find_invoice (invoice_id) RETURNING_VALUES :payed;
    SELECT doc_type, issued FROM invoice WHERE invoice_id = :invoice_id INTO :doc_type, :issued;
    IF (doc_type = 381) THEN
        EXCEPTION e_credit_note_of_credit_note USING (invoice_id);
    IF (issued = 0) THEN
        EXCEPTION e_invoice_not_issued USING (invoice_id);
    IF (NOT EXISTS (SELECT 1 FROM invoice_line l
                    WHERE l.invoice_id = :invoice_id
                      AND l.quantity > (SELECT COALESCE(SUM(c.quantity), 0) FROM invoice_line c
                                        WHERE c.corrected_line_id = l.invoice_line_id))) THEN
        EXCEPTION e_invoice_credited_in_full USING (invoice_id);
    EXECUTE PROCEDURE sp_take_invoice_number (credit_note_id);
    SELECT payment_days FROM company WHERE company_id = 1 INTO :payment_days;
    INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed, doc_type,
                         corrected_invoice_id, currency, due_date, delivery_date, period_end,
                         buyer_reference, payment_terms)
    SELECT :credit_note_id, customer_id, :invoice_date, 0, 0, 381, invoice_id, currency,
           CAST(:invoice_date AS DATE) + :payment_days, delivery_date, period_end, buyer_reference,
           payment_terms
    FROM invoice
    WHERE invoice_id = :invoice_id;
    INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, vat_category, vat_rate,
                              product_name, unit_code, corrected_line_id)
    SELECT :credit_note_id, l.product_id, l.quantity - l.credited, l.sale_price, l.vat_category, l.vat_rate,
           l.product_name, l.unit_code, l.invoice_line_id
    FROM (SELECT o.*, (SELECT COALESCE(SUM(c.quantity), 0) FROM invoice_line c
                       WHERE c.corrected_line_id = o.invoice_line_id) AS credited
          FROM invoice_line o
          WHERE o.invoice_id = :invoice_id) l
    WHERE l.quantity > l.credited
    ORDER BY l.invoice_line_id;
    EXECUTE PROCEDURE sp_update_invoice_total (credit_note_id);
END^

CREATE OR ALTER PROCEDURE sp_check_not_issued (invoice_id INTEGER)
AS
DECLARE VARIABLE issued SMALLINT;
BEGIN
    SELECT issued FROM invoice WHERE invoice_id = :invoice_id INTO :issued;
    IF (issued = 1 AND RDB$GET_CONTEXT('USER_TRANSACTION', 'QB_ISSUING_' || :invoice_id) IS NULL) THEN
        EXCEPTION e_document_issued USING (invoice_id);
END^

CREATE OR ALTER TRIGGER invoice_kept_as_issued FOR invoice
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 10
AS
DECLARE VARIABLE customer_id INTEGER;
DECLARE VARIABLE currency CHAR(3);
BEGIN
    IF (DELETING) THEN
    BEGIN
        IF (OLD.issued = 1) THEN
            EXCEPTION e_document_issued USING (OLD.invoice_id);
        EXIT;
    END
    IF (UPDATING AND (NEW.doc_type IS DISTINCT FROM OLD.doc_type
                      OR NEW.corrected_invoice_id IS DISTINCT FROM OLD.corrected_invoice_id)) THEN
        EXCEPTION e_document_kind_fixed USING (OLD.invoice_id);
    -- A credit note is the corrected invoice's customer's, in its currency, and is never paid.
    IF (NEW.doc_type = 381) THEN
    BEGIN
        IF (NEW.payed = 1) THEN
            EXCEPTION e_credit_note_not_payable USING (NEW.invoice_id, NEW.corrected_invoice_id);
        SELECT customer_id, currency FROM invoice WHERE invoice_id = NEW.corrected_invoice_id
        INTO :customer_id, :currency;
        IF (NEW.customer_id IS DISTINCT FROM customer_id OR NEW.currency IS DISTINCT FROM currency) THEN
            EXCEPTION e_credit_note_parties USING (NEW.invoice_id, NEW.corrected_invoice_id);
    END
    IF (NEW.issued = 1 AND (INSERTING OR OLD.issued = 0)) THEN
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'QB_ISSUING_' || NEW.invoice_id, '1');
        EXIT;
    END
    IF (UPDATING AND OLD.issued = 1
        AND RDB$GET_CONTEXT('USER_TRANSACTION', 'QB_ISSUING_' || OLD.invoice_id) IS NULL) THEN
    BEGIN
        -- Every column but the free ones: payed, paid_date.
        IF (NEW.invoice_id IS DISTINCT FROM OLD.invoice_id
            OR NEW.customer_id IS DISTINCT FROM OLD.customer_id
            OR NEW.invoice_date IS DISTINCT FROM OLD.invoice_date
            OR NEW.total_sale IS DISTINCT FROM OLD.total_sale
            OR NEW.currency IS DISTINCT FROM OLD.currency
            OR NEW.due_date IS DISTINCT FROM OLD.due_date
            OR NEW.delivery_date IS DISTINCT FROM OLD.delivery_date
            OR NEW.period_end IS DISTINCT FROM OLD.period_end
            OR NEW.buyer_reference IS DISTINCT FROM OLD.buyer_reference
            OR NEW.payment_terms IS DISTINCT FROM OLD.payment_terms
            OR NEW.issued IS DISTINCT FROM OLD.issued
            OR NEW.issued_at IS DISTINCT FROM OLD.issued_at
            OR NEW.total_net IS DISTINCT FROM OLD.total_net
            OR NEW.total_vat IS DISTINCT FROM OLD.total_vat
            OR NEW.total_gross IS DISTINCT FROM OLD.total_gross
            OR NEW.prepaid_amount IS DISTINCT FROM OLD.prepaid_amount) THEN
            EXCEPTION e_document_issued USING (OLD.invoice_id);
    END
END^

CREATE OR ALTER TRIGGER invoice_line_kept_as_issued FOR invoice_line
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (NOT INSERTING) THEN
        EXECUTE PROCEDURE sp_check_not_issued (OLD.invoice_id);
    IF (NOT DELETING) THEN
        EXECUTE PROCEDURE sp_check_not_issued (NEW.invoice_id);
END^

CREATE OR ALTER TRIGGER invoice_vat_kept_as_issued FOR invoice_vat
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (NOT INSERTING) THEN
        EXECUTE PROCEDURE sp_check_not_issued (OLD.invoice_id);
    IF (NOT DELETING) THEN
        EXECUTE PROCEDURE sp_check_not_issued (NEW.invoice_id);
END^

CREATE OR ALTER TRIGGER invoice_party_kept_as_issued FOR invoice_party
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (NOT INSERTING) THEN
        EXECUTE PROCEDURE sp_check_not_issued (OLD.invoice_id);
    IF (NOT DELETING) THEN
        EXECUTE PROCEDURE sp_check_not_issued (NEW.invoice_id);
END^

CREATE OR ALTER TRIGGER invoice_line_credit_bounds FOR invoice_line
ACTIVE BEFORE INSERT OR UPDATE POSITION 5
AS
DECLARE VARIABLE doc_type SMALLINT;
DECLARE VARIABLE corrected_invoice_id INTEGER;
DECLARE VARIABLE quantity INTEGER;
DECLARE VARIABLE line_amount NUMERIC(18,2);
DECLARE VARIABLE product_id INTEGER;
DECLARE VARIABLE sale_price DOUBLE PRECISION;
DECLARE VARIABLE vat_category VARCHAR(2);
DECLARE VARIABLE vat_rate NUMERIC(5,2);
DECLARE VARIABLE product_name VARCHAR(40);
DECLARE VARIABLE credited_quantity BIGINT;
DECLARE VARIABLE credited_amount NUMERIC(18,2);
BEGIN
    SELECT doc_type, corrected_invoice_id FROM invoice WHERE invoice_id = NEW.invoice_id
    INTO :doc_type, :corrected_invoice_id;
    IF (doc_type IS DISTINCT FROM 381) THEN
    BEGIN
        IF (NEW.corrected_line_id IS NOT NULL) THEN
            EXCEPTION e_document_kind_fixed USING (NEW.invoice_id);
        EXIT;
    END
    SELECT l.quantity, l.line_amount, l.product_id, l.sale_price, l.vat_category, l.vat_rate,
           COALESCE(l.product_name, (SELECT p.name FROM product p WHERE p.product_id = l.product_id))
    FROM invoice_line l
    WHERE l.invoice_line_id = NEW.corrected_line_id AND l.invoice_id = :corrected_invoice_id
    WITH LOCK
    INTO :quantity, :line_amount, :product_id, :sale_price, :vat_category, :vat_rate, :product_name;
    IF (quantity IS NULL OR NEW.product_id IS DISTINCT FROM product_id
        OR NEW.sale_price IS DISTINCT FROM sale_price OR NEW.vat_category IS DISTINCT FROM vat_category
        OR NEW.vat_rate IS DISTINCT FROM vat_rate) THEN
        EXCEPTION e_credit_note_line_foreign USING (NEW.invoice_id, corrected_invoice_id);
    SELECT COALESCE(SUM(quantity), 0), COALESCE(SUM(line_amount), 0)
    FROM invoice_line
    WHERE corrected_line_id = NEW.corrected_line_id AND invoice_line_id IS DISTINCT FROM OLD.invoice_line_id
    INTO :credited_quantity, :credited_amount;
    IF (credited_quantity + NEW.quantity > quantity OR credited_amount + NEW.line_amount > line_amount) THEN
        EXCEPTION e_credit_note_exceeds
            USING (NEW.invoice_id, corrected_invoice_id, MAXVALUE(quantity - credited_quantity, 0), product_name);
END^

SET TERM ; ^

-- Numbers of new documents, credit notes bounded by their invoices, issued documents kept as sent.
GRANT USAGE ON EXCEPTION e_invoice_number_not_drawn TO PROCEDURE sp_take_invoice_number;
GRANT USAGE ON SEQUENCE gen_invoice_id TO PROCEDURE sp_take_invoice_number;
GRANT INSERT ON invoice_number_taken TO PROCEDURE sp_take_invoice_number;
GRANT EXECUTE ON PROCEDURE sp_take_invoice_number TO PROCEDURE sp_add_invoice;
GRANT EXECUTE ON PROCEDURE sp_take_invoice_number TO PROCEDURE sp_add_credit_note;
GRANT USAGE ON EXCEPTION e_invoice_credited_in_full TO PROCEDURE sp_add_credit_note;
GRANT USAGE ON EXCEPTION e_credit_note_line_foreign TO PROCEDURE sp_add_invoice_line;
GRANT SELECT ON invoice_line TO PROCEDURE sp_add_invoice_line;
GRANT USAGE ON EXCEPTION e_credit_note_not_payable TO PROCEDURE sp_pay_for_inovice;
GRANT SELECT ON invoice TO PROCEDURE sp_pay_for_inovice;
GRANT USAGE ON EXCEPTION e_document_issued TO PROCEDURE sp_check_not_issued;
GRANT SELECT ON invoice TO PROCEDURE sp_check_not_issued;
GRANT USAGE ON EXCEPTION e_document_issued TO TRIGGER invoice_kept_as_issued;
GRANT USAGE ON EXCEPTION e_document_kind_fixed TO TRIGGER invoice_kept_as_issued;
GRANT USAGE ON EXCEPTION e_credit_note_not_payable TO TRIGGER invoice_kept_as_issued;
GRANT USAGE ON EXCEPTION e_credit_note_parties TO TRIGGER invoice_kept_as_issued;
GRANT SELECT ON invoice TO TRIGGER invoice_kept_as_issued;
GRANT EXECUTE ON PROCEDURE sp_check_not_issued TO TRIGGER invoice_line_kept_as_issued;
GRANT EXECUTE ON PROCEDURE sp_check_not_issued TO TRIGGER invoice_vat_kept_as_issued;
GRANT EXECUTE ON PROCEDURE sp_check_not_issued TO TRIGGER invoice_party_kept_as_issued;
GRANT USAGE ON EXCEPTION e_document_kind_fixed TO TRIGGER invoice_line_credit_bounds;
GRANT USAGE ON EXCEPTION e_credit_note_line_foreign TO TRIGGER invoice_line_credit_bounds;
GRANT USAGE ON EXCEPTION e_credit_note_exceeds TO TRIGGER invoice_line_credit_bounds;
GRANT SELECT ON invoice TO TRIGGER invoice_line_credit_bounds;
GRANT SELECT, UPDATE ON invoice_line TO TRIGGER invoice_line_credit_bounds;
GRANT SELECT ON product TO TRIGGER invoice_line_credit_bounds;

COMMIT;
