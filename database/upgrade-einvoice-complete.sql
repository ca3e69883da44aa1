-- Brings a Quillbrook database made before the complete e-invoices to the current schema: the VATEX
-- code of a VAT rate's reason, the customer's electronic address and its scheme, IBAN and public-buyer
-- mark, the product's kind (goods or service), what issuing keeps of the payment and the reasons, the
-- procedures that decide a line's category and issue an invoice, and the role's new rights. Run as the
-- database's owner or SYSDBA:
--   isql-fb -q -bail -i database/upgrade-einvoice-complete.sql <database>
-- It adds only what is missing, so running it again changes nothing. Invoices issued before keep no
-- reasons or payment of their own: they are read as before.

CREATE OR ALTER EXCEPTION e_invoice_without_buyer_ref 'Invoice @1 is for a public buyer: enter the buyer reference (Leitweg-ID) before it is issued';
COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'VAT_RATE' AND rdb$field_name = 'EXEMPTION_CODE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE vat_rate ADD exemption_code VARCHAR(30)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'CUSTOMER' AND rdb$field_name = 'ELECTRONIC_ADDRESS')) THEN
        EXECUTE STATEMENT 'ALTER TABLE customer ADD electronic_address VARCHAR(100)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'CUSTOMER' AND rdb$field_name = 'ELECTRONIC_SCHEME')) THEN
        EXECUTE STATEMENT 'ALTER TABLE customer ADD electronic_scheme VARCHAR(4)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'CUSTOMER' AND rdb$field_name = 'IBAN')) THEN
        EXECUTE STATEMENT 'ALTER TABLE customer ADD iban VARCHAR(34)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'CUSTOMER' AND rdb$field_name = 'PUBLIC_BUYER')) THEN
        EXECUTE STATEMENT 'ALTER TABLE customer ADD public_buyer SMALLINT DEFAULT 0 NOT NULL';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'PRODUCT' AND rdb$field_name = 'KIND')) THEN
        EXECUTE STATEMENT 'ALTER TABLE product ADD kind VARCHAR(7)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'INVOICE' AND rdb$field_name = 'PREPAID_AMOUNT')) THEN
        EXECUTE STATEMENT 'ALTER TABLE invoice ADD prepaid_amount NUMERIC(18,2)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'INVOICE_VAT' AND rdb$field_name = 'EXEMPTION_REASON')) THEN
        EXECUTE STATEMENT 'ALTER TABLE invoice_vat ADD exemption_reason VARCHAR(250)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'INVOICE_VAT' AND rdb$field_name = 'EXEMPTION_CODE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE invoice_vat ADD exemption_code VARCHAR(30)';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_fields WHERE rdb$relation_name = 'INVOICE_PARTY' AND rdb$field_name = 'ELECTRONIC_SCHEME')) THEN
        EXECUTE STATEMENT 'ALTER TABLE invoice_party ADD electronic_scheme VARCHAR(4)';
END^
SET TERM ; ^
COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_constraints WHERE rdb$relation_name = 'CUSTOMER' AND rdb$constraint_name = 'CHK_CUSTOMER_PUBLIC_BUYER')) THEN
        EXECUTE STATEMENT 'ALTER TABLE customer ADD CONSTRAINT chk_customer_public_buyer CHECK (public_buyer IN (0, 1))';
    IF (NOT EXISTS(SELECT 1 FROM rdb$relation_constraints WHERE rdb$relation_name = 'PRODUCT' AND rdb$constraint_name = 'CHK_PRODUCT_KIND')) THEN
        EXECUTE STATEMENT 'ALTER TABLE product ADD CONSTRAINT chk_product_kind CHECK (kind IS NULL OR kind IN (''GOODS'', ''SERVICE''))';
END^
SET TERM ; ^
COMMIT;

SET TERM ^ ;

-- The VAT category and rate a line of this product takes for a customer taxed this way: the product's
-- own rate (the standard one when it has none) at home; abroad what is supplied decides, where the
-- product says it: goods to an EU business are an intra-community supply (K), a service to one is
-- reverse charged (AE); outside the EU goods are an export (G), a service is not taxable here (O).
CREATE OR ALTER PROCEDURE sp_line_vat (product_id INTEGER, tax_treatment VARCHAR(20))
RETURNS (vat_category VARCHAR(2), vat_rate NUMERIC(5,2))
AS
DECLARE VARIABLE kind VARCHAR(7);
BEGIN
    vat_rate = 0;
    SELECT kind FROM product WHERE product_id = :product_id INTO :kind;
    IF (tax_treatment IN ('EU_REVERSE_CHARGE', 'EU_SUPPLY')) THEN
        vat_category = DECODE(kind, 'GOODS', 'K', 'SERVICE', 'AE',
                              DECODE(tax_treatment, 'EU_REVERSE_CHARGE', 'AE', 'K'));
    ELSE IF (tax_treatment = 'EXPORT') THEN
        vat_category = DECODE(kind, 'SERVICE', 'O', 'G');
    IF (vat_category IS NOT NULL) THEN
        EXIT;
    SELECT r.category, r.rate
    FROM product p
    JOIN vat_rate r ON r.vat_rate_id = COALESCE(p.vat_rate_id,
                                                (SELECT FIRST 1 vat_rate_id FROM vat_rate WHERE is_standard = 1))
    WHERE p.product_id = :product_id
    INTO :vat_category, :vat_rate;
    IF (vat_category IS NULL) THEN
        EXCEPTION e_no_vat_rate USING (product_id);
END^

-- Issuing keeps the invoice as it is sent: the seller's and the buyer's details, every line's product
-- name and unit, the reasons of the categories without VAT and what was paid by then, so that every
-- later copy shows what was sent whatever the catalogs say later. The program writes the texts in the
-- document's language first, in the same transaction (sp_set_exemption_text, sp_set_payment_text);
-- a reason it left out is the company's. From then on the procedures refuse every change of it.
-- Issuing an issued invoice changes nothing. An invoice to a public buyer needs its buyer reference.
CREATE OR ALTER PROCEDURE sp_issue_invoice (invoice_id INTEGER)
AS
DECLARE VARIABLE payed INTEGER;
DECLARE VARIABLE issued SMALLINT;
DECLARE VARIABLE buyer_reference VARCHAR(60);
DECLARE VARIABLE public_buyer SMALLINT;
BEGIN
    EXECUTE PROCEDURE sp_find_invoice (invoice_id) RETURNING_VALUES :payed;
    SELECT i.issued, i.buyer_reference, c.public_buyer
    FROM invoice i JOIN customer c ON c.customer_id = i.customer_id
    WHERE i.invoice_id = :invoice_id
    INTO :issued, :buyer_reference, :public_buyer;
    IF (issued = 1) THEN
        EXIT;
    IF (NOT EXISTS (SELECT 1 FROM invoice_line WHERE invoice_id = :invoice_id)) THEN
        EXCEPTION e_invoice_without_lines USING (invoice_id);
    IF (public_buyer = 1 AND TRIM(COALESCE(buyer_reference, '')) = '') THEN
        EXCEPTION e_invoice_without_buyer_ref USING (invoice_id);
    UPDATE invoice_line l
    SET product_name = COALESCE(l.product_name, (SELECT p.name FROM product p WHERE p.product_id = l.product_id)),
        unit_code = COALESCE(l.unit_code, (SELECT p.unit_code FROM product p WHERE p.product_id = l.product_id))
    WHERE l.invoice_id = :invoice_id;
    UPDATE invoice_vat v
    SET exemption_reason = COALESCE(v.exemption_reason,
                                    (SELECT FIRST 1 r.exemption_reason FROM vat_rate r
                                     WHERE r.category = v.vat_category AND r.exemption_reason IS NOT NULL
                                     ORDER BY r.vat_rate_id)),
        exemption_code = COALESCE(v.exemption_code,
                                  (SELECT FIRST 1 r.exemption_code FROM vat_rate r
                                   WHERE r.category = v.vat_category AND r.exemption_reason IS NOT NULL
                                   ORDER BY r.vat_rate_id),
                                  DECODE(v.vat_category, 'AE', 'VATEX-EU-AE', 'K', 'VATEX-EU-IC',
                                         'G', 'VATEX-EU-G', 'O', 'VATEX-EU-O'))
    WHERE v.invoice_id = :invoice_id AND v.vat_category NOT IN ('S', 'Z');
    DELETE FROM invoice_party WHERE invoice_id = :invoice_id;
    INSERT INTO invoice_party (invoice_id, party_role, name, address, street, postcode, city, country_code,
                               vat_id, tax_number, legal_registration, contact_name, phone, email,
                               electronic_address, electronic_scheme, iban, bic, bank_details, footer)
    SELECT :invoice_id, 'S', name, address, street, postcode, city, country_code, vat_id, tax_number,
           legal_registration, contact_name, phone, email, electronic_address,
           IIF(electronic_address IS NULL, NULL, 'EM'), iban, bic, bank_details, footer
    FROM company
    WHERE company_id = 1;
    INSERT INTO invoice_party (invoice_id, party_role, name, address, postcode, city, country_code, vat_id,
                               phone, email, electronic_address, electronic_scheme, iban)
    SELECT :invoice_id, 'B', c.name, c.address, TRIM(c.zipcode), c.city, c.country_code, c.vat_id, c.phone,
           c.email, COALESCE(NULLIF(TRIM(c.electronic_address), ''), c.email),
           IIF(NULLIF(TRIM(c.electronic_address), '') IS NULL, IIF(c.email IS NULL, NULL, 'EM'),
               COALESCE(NULLIF(TRIM(c.electronic_scheme), ''), 'EM')),
           c.iban
    FROM invoice i
    JOIN customer c ON c.customer_id = i.customer_id
    WHERE i.invoice_id = :invoice_id;
    UPDATE invoice
    SET issued = 1, issued_at = CURRENT_TIMESTAMP, prepaid_amount = IIF(payed = 1, total_gross, 0)
    WHERE invoice_id = :invoice_id;
END^

-- Before issue a line's VAT category may be changed by hand; only a standard-rated line has a rate.
CREATE OR ALTER PROCEDURE sp_set_line_vat (invoice_line_id INTEGER, vat_category VARCHAR(2),
                                           vat_rate NUMERIC(5,2))
AS
DECLARE VARIABLE invoice_id INTEGER;
BEGIN
    EXECUTE PROCEDURE sp_open_invoice_of_line (invoice_line_id) RETURNING_VALUES :invoice_id;
    UPDATE invoice_line SET vat_category = :vat_category, vat_rate = IIF(:vat_category = 'S', :vat_rate, 0)
    WHERE invoice_line_id = :invoice_line_id;
    EXECUTE PROCEDURE sp_update_invoice_total (invoice_id);
END^

-- The reason of a category without VAT as the invoice about to be issued says it, in its language.
CREATE OR ALTER PROCEDURE sp_set_exemption_text (invoice_id INTEGER, vat_category VARCHAR(2),
                                                 exemption_reason VARCHAR(250), exemption_code VARCHAR(30))
AS
DECLARE VARIABLE payed INTEGER;
DECLARE VARIABLE issued SMALLINT;
BEGIN
    -- a paid draft is issued too: only issuing ends the time for these
    EXECUTE PROCEDURE sp_find_invoice (invoice_id) RETURNING_VALUES :payed;
    SELECT issued FROM invoice WHERE invoice_id = :invoice_id INTO :issued;
    IF (issued = 1) THEN
        EXCEPTION e_invoice_issued USING (invoice_id);
    UPDATE invoice_vat
    SET exemption_reason = :exemption_reason, exemption_code = :exemption_code
    WHERE invoice_id = :invoice_id AND vat_category = :vat_category;
END^

-- The payment terms as the invoice about to be issued says them: following its own due date, or what a
-- credit note's amount becomes.
CREATE OR ALTER PROCEDURE sp_set_payment_text (invoice_id INTEGER, payment_terms VARCHAR(250))
AS
DECLARE VARIABLE payed INTEGER;
DECLARE VARIABLE issued SMALLINT;
BEGIN
    EXECUTE PROCEDURE sp_find_invoice (invoice_id) RETURNING_VALUES :payed;
    SELECT issued FROM invoice WHERE invoice_id = :invoice_id INTO :issued;
    IF (issued = 1) THEN
        EXCEPTION e_invoice_issued USING (invoice_id);
    UPDATE invoice SET payment_terms = :payment_terms WHERE invoice_id = :invoice_id;
END^

SET TERM ; ^
COMMIT;

GRANT USAGE ON EXCEPTION e_invoice_without_buyer_ref TO PROCEDURE sp_issue_invoice;
GRANT SELECT ON vat_rate TO PROCEDURE sp_issue_invoice;
GRANT SELECT, UPDATE ON invoice_vat TO PROCEDURE sp_issue_invoice;
GRANT EXECUTE ON PROCEDURE sp_open_invoice_of_line TO PROCEDURE sp_set_line_vat;
GRANT EXECUTE ON PROCEDURE sp_update_invoice_total TO PROCEDURE sp_set_line_vat;
GRANT SELECT, UPDATE ON invoice_line TO PROCEDURE sp_set_line_vat;
GRANT EXECUTE ON PROCEDURE sp_find_invoice TO PROCEDURE sp_set_exemption_text;
GRANT SELECT ON invoice TO PROCEDURE sp_set_exemption_text;
GRANT USAGE ON EXCEPTION e_invoice_issued TO PROCEDURE sp_set_exemption_text;
GRANT SELECT, UPDATE ON invoice_vat TO PROCEDURE sp_set_exemption_text;
GRANT EXECUTE ON PROCEDURE sp_find_invoice TO PROCEDURE sp_set_payment_text;
GRANT USAGE ON EXCEPTION e_invoice_issued TO PROCEDURE sp_set_payment_text;
GRANT SELECT, UPDATE ON invoice TO PROCEDURE sp_set_payment_text;

GRANT EXECUTE ON PROCEDURE sp_set_line_vat TO ROLE quillbrook;
GRANT EXECUTE ON PROCEDURE sp_set_exemption_text TO ROLE quillbrook;
GRANT EXECUTE ON PROCEDURE sp_set_payment_text TO ROLE quillbrook;

COMMIT;
