-- An issued invoice and a credit note of it, as a database of the schema before credit notes were bounded
-- holds them: the credit note's lines copied from the invoice's, without the line each one credits. The
-- generator gave three numbers, the second to no document.
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE customer_id INTEGER;
DECLARE VARIABLE tea INTEGER;
DECLARE VARIABLE mug INTEGER;
DECLARE VARIABLE invoice_id INTEGER;
DECLARE VARIABLE unused INTEGER;
DECLARE VARIABLE note_id INTEGER;
DECLARE VARIABLE line_id INTEGER;
BEGIN
    customer_id = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name) VALUES (:customer_id, 'Legacy Customer');
    INSERT INTO product (name, price) VALUES ('Tea', 2.5) RETURNING product_id INTO :tea;
    INSERT INTO product (name, price) VALUES ('Mug', 4) RETURNING product_id INTO :mug;
    invoice_id = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:invoice_id, :customer_id, '2015-08-01 10:00:00') RETURNING_VALUES :invoice_id;
    EXECUTE PROCEDURE sp_add_invoice_line (:invoice_id, :tea, 2);
    EXECUTE PROCEDURE sp_add_invoice_line (:invoice_id, :mug, 1);
    EXECUTE PROCEDURE sp_issue_invoice (:invoice_id);
    unused = NEXT VALUE FOR gen_invoice_id;
    note_id = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_credit_note (:note_id, :invoice_id, '2015-08-05 10:00:00');
    FOR SELECT invoice_line_id FROM invoice_line WHERE invoice_id = :note_id INTO :line_id DO
        EXECUTE PROCEDURE sp_edit_invoice_line (:line_id, 1);
    EXECUTE PROCEDURE sp_issue_invoice (:note_id);
END^
SET TERM ; ^
COMMIT;
