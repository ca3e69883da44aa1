-- Invoices as a database of the schema before VAT holds them: prices of three and four decimals, whose
-- line totals that schema summed unrounded (0.585).
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE customer_id INTEGER;
DECLARE VARIABLE eighth INTEGER;
DECLARE VARIABLE third INTEGER;
BEGIN
    customer_id = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name) VALUES (:customer_id, 'Legacy Customer');
    INSERT INTO product (name, price) VALUES ('An eighth', 0.125) RETURNING product_id INTO :eighth;
    INSERT INTO product (name, price) VALUES ('A third', 0.335) RETURNING product_id INTO :third;
    EXECUTE PROCEDURE sp_add_invoice (1, :customer_id, '2015-08-01 10:00:00');
    EXECUTE PROCEDURE sp_add_invoice_line (1, :eighth, 1);
    EXECUTE PROCEDURE sp_add_invoice_line (1, :eighth, 1);
    EXECUTE PROCEDURE sp_add_invoice_line (1, :third, 1);
    EXECUTE PROCEDURE sp_add_invoice (2, :customer_id, '2015-08-02 10:00:00');
    EXECUTE PROCEDURE sp_pay_for_inovice (2);
END^
SET TERM ; ^
COMMIT;
