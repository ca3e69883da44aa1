-- Sample customers, goods and invoices, dated inside the program's default operating range
-- (18 July to 16 October 2015). Run after schema.sql:
--   isql-fb -q -bail -i database/demo.sql <database>
-- Invoices and lines go through the procedures, so prices and amounts are the database's own.

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE VARIABLE c_harbour INTEGER;
DECLARE VARIABLE c_nordlicht INTEGER;
DECLARE VARIABLE c_yarmarka INTEGER;
DECLARE VARIABLE c_olive INTEGER;
DECLARE VARIABLE c_sakura INTEGER;
DECLARE VARIABLE c_corner INTEGER;
DECLARE VARIABLE c_meridian INTEGER;
DECLARE VARIABLE p_tea INTEGER;
DECLARE VARIABLE p_coffee INTEGER;
DECLARE VARIABLE p_oil INTEGER;
DECLARE VARIABLE p_honey INTEGER;
DECLARE VARIABLE p_matcha INTEGER;
DECLARE VARIABLE p_cheese INTEGER;
DECLARE VARIABLE p_chocolate INTEGER;
DECLARE VARIABLE p_mug INTEGER;
DECLARE VARIABLE p_kettle INTEGER;
DECLARE VARIABLE p_jam INTEGER;
DECLARE VARIABLE i INTEGER;
BEGIN
    c_harbour = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_harbour, 'Harbour Supplies Ltd', '12 Quay Street' || ASCII_CHAR(10) || 'Bristol', 'BS1 4DJ',
            '0117 496 0321');
    c_nordlicht = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_nordlicht, 'Nordlicht Feinkost GmbH', 'Große Bergstraße 7' || ASCII_CHAR(10) || 'Hamburg', '22767',
            '040 3861 447');
    c_yarmarka = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_yarmarka, 'ООО «Ярмарка»', 'ул. Садовая, д. 5' || ASCII_CHAR(10) || 'Санкт-Петербург', '191023',
            '812 555 1203');
    c_olive = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_olive, 'Ελαιώνας Κρήτης', 'Οδός Δαιδάλου 14' || ASCII_CHAR(10) || 'Ηράκλειο', '71202', '2810 345 678');
    c_sakura = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_sakura, '桜商店', '京都市中京区三条通 45', '604-8001', '075 211 9087');
    c_corner = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_corner, 'Corner Café', NULL, NULL, '555 0142');
    c_meridian = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone)
    VALUES (:c_meridian, 'Meridian Office Services', '3 Market Square' || ASCII_CHAR(10) || 'Leeds', 'LS1 6AA', NULL);

    INSERT INTO product (name, price, description)
    VALUES ('Assam tea, 250 g', 6.4, 'Strong black tea from Assam, loose leaf.' || ASCII_CHAR(10) ||
            'Brew 3 to 4 minutes at 95 °C.')
    RETURNING product_id INTO :p_tea;
    INSERT INTO product (name, price, description)
    VALUES ('Coffee beans, 1 kg', 18.9, 'Medium roast arabica beans from Colombia.')
    RETURNING product_id INTO :p_coffee;
    INSERT INTO product (name, price, description)
    VALUES ('Ελαιόλαδο, 1 l', 12.5, 'Extra virgin olive oil, cold pressed in Crete.')
    RETURNING product_id INTO :p_oil;
    INSERT INTO product (name, price, description)
    VALUES ('Мёд гречишный, 500 г', 7.25, 'Buckwheat honey: dark, rich and slightly bitter.')
    RETURNING product_id INTO :p_honey;
    INSERT INTO product (name, price, description)
    VALUES ('抹茶 Matcha, 30 g', 14, 'Ceremonial grade green tea powder from Uji.')
    RETURNING product_id INTO :p_matcha;
    INSERT INTO product (name, price, description)
    VALUES ('Comté cheese, 200 g', 5.8, 'Matured for 18 months.' || ASCII_CHAR(10) || 'Keep refrigerated.')
    RETURNING product_id INTO :p_cheese;
    INSERT INTO product (name, price, description)
    VALUES ('Dark chocolate 70%', 2.95, NULL)
    RETURNING product_id INTO :p_chocolate;
    INSERT INTO product (name, price, description)
    VALUES ('Stoneware mug', 8, 'Hand-glazed, 350 ml, dishwasher safe.')
    RETURNING product_id INTO :p_mug;
    INSERT INTO product (name, price, description)
    VALUES ('Electric kettle', 34.99, '1.7 l, 2200 W, automatic switch-off.')
    RETURNING product_id INTO :p_kettle;
    INSERT INTO product (name, price, description)
    VALUES ('Apricot jam, 340 g', 3.6, 'Made with 60 g of fruit per 100 g.')
    RETURNING product_id INTO :p_jam;

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_harbour, '2015-07-18 09:15:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_tea, 10);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_mug, 6);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_nordlicht, '2015-07-24 14:40:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_coffee, 4);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_cheese, 12);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_jam, 20);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_yarmarka, '2015-08-03 00:00:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_honey, 30);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_tea, 15);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_olive, '2015-08-11 11:05:30') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_oil, 24);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_sakura, '2015-08-19 16:20:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_matcha, 8);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_mug, 8);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_kettle, 1);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_corner, '2015-08-27 08:00:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_coffee, 6);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_chocolate, 40);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_meridian, '2015-09-02 10:30:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_kettle, 3);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_mug, 12);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_tea, 4);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_harbour, '2015-09-09 13:45:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_jam, 18);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_honey, 10);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_nordlicht, '2015-09-17 09:00:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_oil, 10);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_matcha, 5);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_yarmarka, '2015-09-25 15:10:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_chocolate, 100);

    -- An invoice still being prepared: no lines yet, so its amount is 0.
    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_corner, '2015-10-01 12:00:00') RETURNING_VALUES :i;

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_olive, '2015-10-07 17:25:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_cheese, 6);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_coffee, 2);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_sakura, '2015-10-12 10:00:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_tea, 12);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_jam, 12);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_meridian, '2015-10-16 18:30:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_kettle, 2);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_chocolate, 24);
END^

SET TERM ; ^

-- The seller printed on the invoices.
UPDATE OR INSERT INTO company (company_id, name, address, phone, email, tax_number, bank_details, footer)
VALUES (1, 'Quillbrook Trading Co.', '27 Linden Lane' || ASCII_CHAR(10) || 'Oxford OX1 2JD' || ASCII_CHAR(10) ||
        'United Kingdom', '+44 1865 555 0198', 'accounts@quillbrook.example', 'VAT GB 123 4567 89',
        'Northbank plc, sort code 12-34-56, account 41926538' || ASCII_CHAR(10) || 'IBAN GB29 NWBK 1234 5641 9265 38',
        'Thank you for your business. Please pay within 30 days, quoting the invoice number.')
MATCHING (company_id);

COMMIT;
