-- Brings a database made with the schema before the seller's details to the current schema: the table
-- company and the role's rights on it. Run once, as SYSDBA or the database's owner:
--   isql-fb -q -bail -i database/upgrade-company-details.sql <database>

CREATE TABLE company (
    company_id INTEGER DEFAULT 1 NOT NULL,
    name VARCHAR(100),
    address VARCHAR(250),
    phone VARCHAR(40),
    email VARCHAR(100),
    tax_number VARCHAR(40),
    bank_details VARCHAR(250),
    footer VARCHAR(250),
    CONSTRAINT pk_company PRIMARY KEY (company_id),
    CONSTRAINT chk_company_one_row CHECK (company_id = 1)
);

GRANT SELECT, INSERT, UPDATE ON company TO ROLE quillbrook;

COMMIT;
