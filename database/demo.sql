-- Sample customers, goods and invoices, dated inside the program's default operating range
-- (18 July to 16 October 2015). Run after schema.sql:
--   isql-fb -q -bail -i database/demo.sql <database>
-- Invoices and lines go through the procedures, so prices and amounts are the database's own.

-- The seller printed on the invoices: a German company charging VAT, paid within 14 days. It comes
-- first, as a new invoice takes its currency and terms and issuing keeps its details.
UPDATE OR INSERT INTO company (company_id, name, address, phone, email, tax_number, bank_details, footer,
                               street, postcode, city, country_code, vat_id, legal_registration,
                               contact_name, iban, bic, currency, payment_days, payment_terms,
                               electronic_address)
VALUES (1, 'Quillbrook Trading Co.', 'Lindenstraße 27' || ASCII_CHAR(10) || '10969 Berlin' || ASCII_CHAR(10) ||
        'Germany', '+49 30 5550 198', 'accounts@quillbrook.example', '27/123/45678',
        'Nordbank Berlin', 'Quillbrook Trading Co. GmbH · Amtsgericht Berlin-Charlottenburg HRB 123456',
        'Lindenstraße 27', '10969', 'Berlin', 'DE', 'DE123456789', 'Amtsgericht Berlin-Charlottenburg HRB 123456',
        'Clara Weiss', 'DE89370400440532013000', 'COBADEFFXXX', 'EUR', 14,
        'Payable within 14 days of the invoice date without deduction.', 'invoices@quillbrook.example')
MATCHING (company_id);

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
DECLARE VARIABLE p_workshop INTEGER;
DECLARE VARIABLE i INTEGER;
DECLARE VARIABLE standard INTEGER;
DECLARE VARIABLE reduced INTEGER;
BEGIN
    SELECT vat_rate_id FROM vat_rate WHERE category = 'S' AND rate = 19 INTO :standard;
    SELECT vat_rate_id FROM vat_rate WHERE category = 'S' AND rate = 7 INTO :reduced;
    c_harbour = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, tax_treatment, email, buyer_reference)
    VALUES (:c_harbour, 'Harbour Supplies Ltd', '12 Quay Street' || ASCII_CHAR(10) || 'Bristol', 'BS1 4DJ',
            '0117 496 0321', 'Bristol', 'GB', 'EXPORT',
            'accounts@harbour-supplies.example', 'PO-2015-0417');
    c_nordlicht = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, vat_id, email, buyer_reference)
    VALUES (:c_nordlicht, 'Nordlicht Feinkost GmbH', 'Große Bergstraße 7' || ASCII_CHAR(10) || 'Hamburg', '22767',
            '040 3861 447', 'Hamburg', 'DE', 'DE987654321',
            'einkauf@nordlicht-feinkost.example', 'NF-88213');
    c_yarmarka = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, tax_treatment, email, buyer_reference)
    VALUES (:c_yarmarka, 'ООО «Ярмарка»', 'ул. Садовая, д. 5' || ASCII_CHAR(10) || 'Санкт-Петербург', '191023',
            '812 555 1203', 'Санкт-Петербург', 'RU', 'EXPORT',
            'buh@yarmarka.example', 'Я-1507');
    c_olive = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, vat_id, tax_treatment, email, buyer_reference)
    VALUES (:c_olive, 'Ελαιώνας Κρήτης', 'Οδός Δαιδάλου 14' || ASCII_CHAR(10) || 'Ηράκλειο', '71202', '2810 345 678',
            'Ηράκλειο', 'GR', 'EL094259216', 'EU_REVERSE_CHARGE',
            'logistirio@elaionas.example', 'EK-3391');
    c_sakura = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, tax_treatment, email, buyer_reference)
    VALUES (:c_sakura, '桜商店', '京都市中京区三条通 45', '604-8001', '075 211 9087', '京都市', 'JP', 'EXPORT',
            'keiri@sakura-shoten.example', 'SK-0815');
    c_corner = NEXT VALUE FOR gen_customer_id;
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, email, buyer_reference)
    VALUES (:c_corner, 'Corner Café', 'Oranienstraße 12', '10999', '030 555 0142', 'Berlin', 'DE',
            'hallo@corner-cafe.example', 'Corner Café');
    c_meridian = NEXT VALUE FOR gen_customer_id;
    -- A public buyer: its Leitweg-ID goes on every invoice as the buyer reference.
    INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, email, buyer_reference)
    VALUES (:c_meridian, 'Bezirksamt Friedrichshain-Kreuzberg', 'Frankfurter Allee 35/37', '10247', NULL,
            'Berlin', 'DE', 'rechnung@ba-fk.example', '11001-0000000001-45');

    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Assam tea, 250 g', 6.4, 'Strong black tea from Assam, loose leaf.' || ASCII_CHAR(10) ||
            'Brew 3 to 4 minutes at 95 °C.', :reduced)
    RETURNING product_id INTO :p_tea;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Coffee beans, 1 kg', 18.9, 'Medium roast arabica beans from Colombia.', :reduced)
    RETURNING product_id INTO :p_coffee;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Ελαιόλαδο, 1 l', 12.5, 'Extra virgin olive oil, cold pressed in Crete.', :reduced)
    RETURNING product_id INTO :p_oil;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Мёд гречишный, 500 г', 7.25, 'Buckwheat honey: dark, rich and slightly bitter.', :reduced)
    RETURNING product_id INTO :p_honey;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('抹茶 Matcha, 30 g', 14, 'Ceremonial grade green tea powder from Uji.', :reduced)
    RETURNING product_id INTO :p_matcha;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Comté cheese, 200 g', 5.8, 'Matured for 18 months.' || ASCII_CHAR(10) || 'Keep refrigerated.', :reduced)
    RETURNING product_id INTO :p_cheese;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Dark chocolate 70%', 2.95, NULL, :reduced)
    RETURNING product_id INTO :p_chocolate;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Stoneware mug', 8, 'Hand-glazed, 350 ml, dishwasher safe.', :standard)
    RETURNING product_id INTO :p_mug;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Electric kettle', 34.99, '1.7 l, 2200 W, automatic switch-off.', :standard)
    RETURNING product_id INTO :p_kettle;
    INSERT INTO product (name, price, description, vat_rate_id)
    VALUES ('Apricot jam, 340 g', 3.6, 'Made with 60 g of fruit per 100 g.', :reduced)
    RETURNING product_id INTO :p_jam;
    -- Abroad, what is supplied decides the VAT: these are goods; the workshop is a service.
    UPDATE product SET kind = 'GOODS';
    INSERT INTO product (name, price, description, vat_rate_id, unit_code, kind)
    VALUES ('Tea tasting workshop', 85, 'Two hours of tasting and brewing for a team, at your place.', :standard,
            'HUR', 'SERVICE')
    RETURNING product_id INTO :p_workshop;
    -- The public buyer receives XRechnung at its Leitweg-ID.
    UPDATE customer SET public_buyer = 1, electronic_address = buyer_reference, electronic_scheme = '0204'
    WHERE customer_id = :c_meridian;

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_harbour, '2015-07-18 09:15:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_tea, 10);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_mug, 6);
    EXECUTE PROCEDURE sp_issue_invoice (:i);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_nordlicht, '2015-07-24 14:40:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_coffee, 4);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_cheese, 12);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_jam, 20);
    EXECUTE PROCEDURE sp_issue_invoice (:i);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_yarmarka, '2015-08-03 00:00:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_honey, 30);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_tea, 15);
    EXECUTE PROCEDURE sp_issue_invoice (:i);
    EXECUTE PROCEDURE sp_pay_for_inovice (:i);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_olive, '2015-08-11 11:05:30') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_oil, 24);
    -- an EU business buying goods (an intra-community supply) and a service (reverse charge)
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_workshop, 2);

    i = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_invoice (:i, :c_sakura, '2015-08-19 16:20:00') RETURNING_VALUES :i;
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_matcha, 8);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_mug, 8);
    EXECUTE PROCEDURE sp_add_invoice_line (:i, :p_kettle, 1);
    EXECUTE PROCEDURE sp_issue_invoice (:i);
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
    EXECUTE PROCEDURE sp_issue_invoice (:i);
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
    EXECUTE PROCEDURE sp_issue_invoice (:i);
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

-- Sent and unpaid, long past their due dates: overdue. Then a credit note for one kettle of the public
-- buyer's three, which came back broken; the newest invoices stay drafts.
EXECUTE BLOCK
AS
DECLARE VARIABLE i INTEGER;
DECLARE VARIABLE credit INTEGER;
DECLARE VARIABLE line INTEGER;
DECLARE VARIABLE product VARCHAR(40);
BEGIN
    FOR SELECT invoice_id FROM invoice
        WHERE invoice_date IN ('2015-08-11 11:05:30', '2015-09-02 10:30:00', '2015-09-17 09:00:00')
        INTO :i
    DO
        EXECUTE PROCEDURE sp_issue_invoice (:i);
    SELECT invoice_id FROM invoice WHERE invoice_date = '2015-09-02 10:30:00' INTO :i;
    credit = NEXT VALUE FOR gen_invoice_id;
    EXECUTE PROCEDURE sp_add_credit_note (:credit, :i, '2015-10-14 11:00:00');
    FOR SELECT invoice_line_id, product_name FROM invoice_line WHERE invoice_id = :credit INTO :line, :product
    DO
    BEGIN
        IF (product = 'Electric kettle') THEN
            EXECUTE PROCEDURE sp_edit_invoice_line (:line, 1);
        ELSE
            EXECUTE PROCEDURE sp_delete_invoice_line (:line);
    END
    EXECUTE PROCEDURE sp_issue_invoice (:credit);
END^

SET TERM ; ^


COMMIT;
